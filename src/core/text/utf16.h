#pragma once
// Conversions between UTF-8 and UTF-16 and between text and paths. Windows hands out UTF-16
// that may hold lone surrogates and paths that may too; elsewhere paths are bytes, usually
// UTF-8. Strict forms refuse what has no exact counterpart; display forms replace it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillimar::text {

// Nothing when the input holds a lone surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);
// The same to show or log: a lone surrogate becomes U+FFFD.
std::string utf8_text_from_utf16(std::u16string_view text);
// Nothing when the input is not valid UTF-8.
std::optional<std::u16string> utf16_from_utf8(std::string_view text);

// A path from UTF-8 text. Where paths are bytes they are taken as they are; on Windows an
// invalid sequence becomes U+FFFD.
std::filesystem::path path_from_utf8(std::string_view text);
// The path as UTF-8 text; nothing when it has no UTF-8 form.
std::optional<std::string> path_to_utf8(const std::filesystem::path& path);
// The path as UTF-8 text to show or log; what has no UTF-8 form becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace quillimar::text
