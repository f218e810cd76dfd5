#pragma once
// The layouts of the screens other than Home.
#include "desktop/layout/layout.h"
#include "desktop/screens/screen_view.h"

namespace quillimar::desktop {

WindowLayout layout_screen(ScreenKind kind, int dpi, Measurer& measurer);

WindowLayout layout_qr_screen(int dpi, Measurer& measurer);
WindowLayout layout_scan_screen(int dpi, Measurer& measurer);
WindowLayout layout_settings(int dpi, Measurer& measurer);
WindowLayout layout_messages(int dpi, Measurer& measurer);

}  // namespace quillimar::desktop
