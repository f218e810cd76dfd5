#pragma once
// The Settings and Messages screens' panels: controls made from a ScreenView, changed in
// place, and read back.
#include <map>

#include "win/os/drawing.h"
#include "win/os/windows.h"
#include "win/screen_view.h"

namespace quillimar::win::os {

struct ScreenPanel {
  HWND window = nullptr;
  ScreenKind kind = ScreenKind::settings;
  std::map<int, HWND> controls;
  std::map<int, FontRole> fonts;
  FontSet font_set;
};

// Creates the panel inside the main window with every control, its fonts and contents.
void build_screen_panel(ScreenPanel& panel, HWND main, HINSTANCE instance, const std::vector<ScreenControl>& controls);
void give_screen_fonts(ScreenPanel& panel);
// Texts, visibility, enabled and checked states; a language list's selection.
void apply_screen_controls(ScreenPanel& panel, const std::vector<ScreenControl>& controls);
SettingsForm read_settings_form(const ScreenPanel& panel);

// WM_MEASUREITEM and WM_DRAWITEM of the language list.
void measure_language_item(MEASUREITEMSTRUCT& item);
void draw_language_item(const DRAWITEMSTRUCT& item);

}  // namespace quillimar::win::os
