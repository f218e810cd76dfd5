#pragma once
// Where the controls of the two connect screens go.
#include "win/layout.h"

namespace quillimar::win {

WindowLayout layout_qr_screen(int dpi, Measurer& measurer);
WindowLayout layout_scan_screen(int dpi, Measurer& measurer);

}  // namespace quillimar::win
