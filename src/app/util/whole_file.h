#pragma once
// A file's whole text put in place at once: written to a temporary file beside it first, then
// renamed over it, so neither a reader nor a crash half-way finds half of it.
#include <filesystem>
#include <string_view>

namespace quillimar::app {

// False when writing the temporary file or renaming it failed; the file is then as it was
// (a failed rename leaves the temporary file).
bool write_whole_file(const std::filesystem::path& file, const std::filesystem::path& temporary,
                      std::string_view text);

}  // namespace quillimar::app
