#pragma once

namespace quillimar::cli {

// Makes the terminal show the program's UTF-8 output as text.
void prepare_console();

}  // namespace quillimar::cli
