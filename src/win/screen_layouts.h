#pragma once
// The layouts of the screens other than Home.
#include "win/layout.h"
#include "win/screen_view.h"

namespace quillimar::win {

WindowLayout layout_screen(ScreenKind kind, int dpi, Measurer& measurer);

WindowLayout layout_qr_screen(int dpi, Measurer& measurer);
WindowLayout layout_scan_screen(int dpi, Measurer& measurer);
WindowLayout layout_settings(int dpi, Measurer& measurer);
WindowLayout layout_messages(int dpi, Measurer& measurer);

}  // namespace quillimar::win
