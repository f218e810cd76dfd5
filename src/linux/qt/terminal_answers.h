#pragma once
// What quillimar-desktop answers when asked from a terminal (--help, --version): printed, and
// nothing starts, so no display is needed.
#include <optional>
#include <span>
#include <string>

namespace quillimar::linux_qt {

// The text to print for the program's arguments (those after its name), or nothing when they
// ask the program to start.
std::optional<std::string> terminal_answer(std::span<const char* const> arguments);

}  // namespace quillimar::linux_qt
