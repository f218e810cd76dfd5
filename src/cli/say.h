#pragma once
// Everything the console program prints goes through these, so what it shows can be
// shaped in one place.
#include <string_view>

namespace quillimar::cli {

// One line on standard output.
void say(std::string_view line);
// An error on standard error, "quillimar: " first; gives exit_code back.
int complain(std::string_view message, int exit_code);
// Text as it is (no line end added) on standard output / standard error.
void print_out(std::string_view text);
void print_err(std::string_view text);

}  // namespace quillimar::cli
