#pragma once
// Strict conversions between UTF-8 and UTF-16 and between text and paths. Windows hands out
// UTF-16 that may hold lone surrogates; such text has no UTF-8 form and is refused here
// rather than replaced.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillimar::win {

// Nothing when the input holds a lone surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);
// Nothing when the input is not valid UTF-8.
std::optional<std::u16string> utf16_from_utf8(std::string_view text);

// The path as UTF-8 text; nothing when it has no UTF-8 form.
std::optional<std::string> path_to_utf8(const std::filesystem::path& path);
// A path from UTF-8 text (invalid bytes are kept as they are where paths are bytes).
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace quillimar::win
