#pragma once
// A screen other than Home inside the main window: its controls made from a ScreenView, laid
// out by the screen's kind, changed in place and read back.
#include <map>

#include "win/os/desktop_vocabulary.h"
#include "win/os/drawing.h"
#include "win/os/windows.h"
#include "desktop/screens/screen_view.h"

namespace quillimar::win::os {

class ScreenPanel {
 public:
  // Every control with its font and contents, not yet laid out; the panel stays hidden.
  ScreenPanel(HWND main, HINSTANCE instance, const ScreenView& view);
  ~ScreenPanel();
  ScreenPanel(const ScreenPanel&) = delete;
  ScreenPanel& operator=(const ScreenPanel&) = delete;

  HWND window() const { return window_; }
  // Nothing when the screen has no such control.
  HWND control(int id) const;
  HWND picture() const { return picture_; }

  void apply(const std::vector<ControlChange>& changes);
  // Fonts for the window's DPI now.
  void give_fonts();
  // keep: the window stays where it is.
  void lay_out(bool keep);
  SettingsForm read_settings_form() const;

 private:
  struct Made {
    ControlKind kind;
    FontRole font;
  };
  HWND window_ = nullptr;
  HWND picture_ = nullptr;
  ScreenKind kind_;
  std::map<int, HWND> handles_;
  std::map<int, Made> made_;
  FontSet fonts_;
};

// WM_MEASUREITEM of the language list.
void measure_language_item(MEASUREITEMSTRUCT& item);

}  // namespace quillimar::win::os
