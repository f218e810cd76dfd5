#include "core/text/utf16.h"

#include "core/text/utf8.h"

namespace quillimar::text {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Lone surrogates become U+FFFD when `lossy`, else make the whole text unusable.
std::optional<std::string> utf8_from_utf16(std::u16string_view text, bool lossy) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (!lossy) return std::nullopt;
      c = replacement_character;
    }
    append_utf8(out, c);
  }
  return out;
}

#ifdef _WIN32
std::u16string_view native_text(const std::filesystem::path& path) {
  const auto& native = path.native();
  return {reinterpret_cast<const char16_t*>(native.data()), native.size()};
}
#endif

}  // namespace

std::optional<std::string> utf8_from_utf16(std::u16string_view text) { return utf8_from_utf16(text, false); }

std::string utf8_text_from_utf16(std::u16string_view text) { return *utf8_from_utf16(text, true); }

std::optional<std::u16string> utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = next_code_point(text, at);
    if (!c) return std::nullopt;
    if (*c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(*c);
    }
  }
  return out;
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
  const auto wide = utf16_from_utf8(replace_invalid_utf8(text));
  return std::filesystem::path(std::wstring(reinterpret_cast<const wchar_t*>(wide->data()), wide->size()));
#else
  return std::filesystem::path(std::string(text));
#endif
}

std::optional<std::string> path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  return utf8_from_utf16(native_text(path), false);
#else
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
#endif
}

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
  return *utf8_from_utf16(native_text(path), true);
#else
  return replace_invalid_utf8(path.native());
#endif
}

}  // namespace quillimar::text
