/*
 * Converts between UTF-8 and UTF-16 one code point at a time and gives up at the first malformed
 * one. The path functions build on this on Windows and keep the bytes elsewhere.
 */
#include "win/util/utf16.h"

#include "core/text/utf8.h"

namespace quillimar::win {

std::optional<std::string> utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    text::append_utf8(out, c);
  }
  return out;
}

std::optional<std::u16string> utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = text::next_code_point(text, at);
    if (!c) return std::nullopt;
    if (*c >= 0x10000) {
      // The reverse split: 0x1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(*c);
    }
  }
  return out;
}

// Windows paths are UTF-16; elsewhere they are bytes, usually UTF-8.
std::optional<std::string> path_to_utf8(const std::filesystem::path& path) {
  const auto& native = path.native();
#ifdef _WIN32
  // The cast relies on wchar_t being 16 bits wide on Windows.
  return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
#else
  if (!text::is_valid_utf8(native)) return std::nullopt;
  return std::string(native);
#endif
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
  const auto wide = utf16_from_utf8(text);
  // Invalid UTF-8 still yields a path here, read by the narrow-string constructor in the system's
  // own encoding.
  if (!wide) return std::filesystem::path(std::string(text));
  return std::filesystem::path(std::wstring(reinterpret_cast<const wchar_t*>(wide->data()), wide->size()));
#else
  return std::filesystem::path(std::string(text));
#endif
}

}  // namespace quillimar::win
