#include <windows.h>

#include "cli/os/console.h"

namespace quillimar::cli {

void prepare_console() {
  // The console otherwise reads our bytes in the OEM code page.
  SetConsoleOutputCP(CP_UTF8);
}

bool error_output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace quillimar::cli
