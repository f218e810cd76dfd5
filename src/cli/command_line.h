#pragma once
#include <string>
#include <vector>

namespace quillimar::cli {

// Reads the arguments (UTF-8, without the program's name), runs the chosen command and
// gives the exit code. Help goes to standard output, usage errors to standard error.
int run_command_line(std::vector<std::string> args);

}  // namespace quillimar::cli
