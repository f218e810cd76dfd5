#pragma once

namespace quillimar::cli {

// Makes the terminal show the program's UTF-8 output as text.
void prepare_console();

// Whether standard error is a terminal (a progress line can then update in place).
bool error_output_is_terminal();

}  // namespace quillimar::cli
