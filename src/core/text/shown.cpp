#include "core/text/shown.h"

#include "core/text/utf8.h"

namespace quillimar::text {

namespace {

constexpr char32_t replacement = 0xFFFD;

std::string shown(std::string_view text, bool keep_lines) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> c = next_code_point(text, at);
    if (!c) {
      ++at;
      append_utf8(out, replacement);
    } else if (keep_lines && (*c == '\n' || *c == '\t')) {
      out += static_cast<char>(*c);
    } else if (*c < 0x20) {
      append_utf8(out, 0x2400 + *c);
    } else if (*c == 0x7F) {
      append_utf8(out, 0x2421);
    } else if ((*c >= 0x80 && *c <= 0x9F) || is_direction_control(*c)) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, *c);
    }
  }
  return out;
}

}  // namespace

std::string shown_line(std::string_view text) { return shown(text, false); }

std::string shown_lines(std::string_view text) { return shown(text, true); }

bool is_direction_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::optional<char32_t> c = next_code_point(utf8, at);
    if (!c) ++at;
    units += c && *c > 0xFFFF ? 2 : 1;
  }
  return units;
}

}  // namespace quillimar::text
