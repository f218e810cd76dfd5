#pragma once
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace quillimar::cli {

// "--language TAG", accepted before or after the command's words.
void add_language_option(CLI::App& program, std::optional<std::string>& tag);

// Sets the language of the program's texts (without a tag, the console's locale decides).
// Gives the exit code when the tag is unknown.
std::optional<int> apply_language(const std::optional<std::string>& tag);

}  // namespace quillimar::cli
