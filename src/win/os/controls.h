#pragma once
// Child controls of the program's windows: made, given texts, shown or hidden, measured and
// placed by a layout.
#include <map>
#include <string>
#include <string_view>

#include "win/os/desktop_vocabulary.h"
#include "desktop/layout/layout.h"
#include "win/os/windows.h"
#include "win/os/windows_text.h"

namespace quillimar::win::os {

inline constexpr DWORD wrapping_text = 0x2080;  // SS_NOPREFIX | SS_EDITCONTROL: wraps as it measures
inline constexpr DWORD path_line = 0x8080;      // SS_NOPREFIX | SS_PATHELLIPSIS

std::u16string window_units(HWND control);
std::string window_text(HWND control);

// A visible child control; ex adds extended styles.
HWND create_control(HWND parent, const wchar_t* cls, DWORD style, int id, DWORD ex = 0);
// A text the person reads; in a right-to-left language it reads right to left wherever drawn.
void set_text(HWND control, std::string_view text);
// A text as it is: a path, or what an edit box holds.
void set_plain_text(HWND control, std::string_view text);
void set_shown(HWND control, bool shown);

// The button Enter presses on a panel when the focus is on no button of its own.
void set_default_button(HWND panel, int id);
// The answer to DM_GETDEFID: the focused push button, as in every dialog, else the panel's
// default button; zero when it has none.
LRESULT enter_button(HWND panel);
// WM_NCDESTROY: what set_default_button kept.
void forget_default_button(HWND panel);

// The window system's text measuring for the layout.
class ControlMeasurer final : public Measurer {
 public:
  explicit ControlMeasurer(const std::map<int, HWND>& controls) : controls_(controls) {}
  int wrapped_text_height(int id, int width_px) override;
  int one_line_width(int id) override;
  bool visible(int id) override;

 private:
  void measure(int id, RECT& r, UINT flags);
  const std::map<int, HWND>& controls_;
};

void place_controls(const std::map<int, HWND>& controls, const WindowLayout& layout);

}  // namespace quillimar::win::os
