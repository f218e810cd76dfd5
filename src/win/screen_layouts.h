#pragma once
// The layouts of the Settings and Messages screens.
#include "win/layout.h"

namespace quillimar::win {

WindowLayout layout_settings(int dpi, Measurer& measurer);
WindowLayout layout_messages(int dpi, Measurer& measurer);

}  // namespace quillimar::win
