#include "cli/os/console.h"

#include <unistd.h>

namespace quillimar::cli {

// Terminals here take UTF-8 as it is.
void prepare_console() {}

bool error_output_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace quillimar::cli
