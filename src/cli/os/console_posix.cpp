#include <unistd.h>

#include <iostream>

#include "cli/os/console.h"

namespace quillimar::cli {

// Terminals here take UTF-8 as it is.
void prepare_console() {}

bool error_output_is_terminal() { return isatty(STDERR_FILENO) == 1; }

// Arguments are bytes here, taken to be UTF-8.
std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool read_typed_line(std::string& line) {
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace quillimar::cli
