#include <windows.h>

#include "cli/os/console.h"

namespace quillimar::cli {

void prepare_console() {
  // The console otherwise reads our bytes in the OEM code page.
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace quillimar::cli
