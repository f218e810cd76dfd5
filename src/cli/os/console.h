#pragma once
#include <string>
#include <vector>

namespace quillimar::cli {

// Makes the terminal show the program's UTF-8 output as text.
void prepare_console();

// Whether standard error is a terminal (a progress line can then update in place).
bool error_output_is_terminal();

// The program's arguments as UTF-8, without the program's name.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// One line typed on standard input, as UTF-8 without its line end; false once input ends.
bool read_typed_line(std::string& line);

}  // namespace quillimar::cli
