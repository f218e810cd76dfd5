#pragma once
// The drawing kit: fonts per window DPI, text colours by control id, the owner-drawn
// language button, and window sizing on its monitor.
#include <utility>

#include "win/os/windows.h"

namespace quillimar::win::os {

struct FontSet {
  HFONT body = nullptr, semibold = nullptr, heading = nullptr, small = nullptr, title = nullptr;
  int dpi = 96;
  FontSet() = default;
  explicit FontSet(int dpi);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;
  FontSet(FontSet&& other) noexcept { *this = std::move(other); }
  FontSet& operator=(FontSet&& other) noexcept;

 private:
  void release();
};

int window_dpi(HWND window);
int scale(int dip, int dpi);

// WM_CTLCOLORSTATIC: the colour of a static control's text comes from its id.
LRESULT static_colours(HDC dc, HWND control);
// WM_DRAWITEM for the language button.
void draw_language_button(const DRAWITEMSTRUCT& item);
// WM_DRAWITEM for the language list: Windows' language with the globe, every other with its
// coloured disc.
void draw_language_item(const DRAWITEMSTRUCT& item);

// Sizes the window (a panel's top-level window) to a client size in DIP; see the rules there.
void size_and_place_window(HWND window, int width_dip, int height_dip, bool corner, bool keep);

}  // namespace quillimar::win::os
