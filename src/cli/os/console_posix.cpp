#include "cli/os/console.h"

namespace quillimar::cli {

// Terminals here take UTF-8 as it is.
void prepare_console() {}

}  // namespace quillimar::cli
