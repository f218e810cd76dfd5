#include "core/text/utf8.h"

namespace quillimar::text {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

Utf8Step step_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range rules out overlongs, surrogates and values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {std::nullopt, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {std::nullopt, i};
    const unsigned char next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {std::nullopt, i};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return std::nullopt;
  const Utf8Step step = step_utf8(text, at);
  if (step.code_point) at += step.length;
  return step.code_point;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size())
    if (!next_code_point(text, at)) return false;
  return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = step_utf8(bytes, at);
    if (step.code_point) {
      out.append(bytes.substr(at, step.length));
    } else {
      out += replacement_character;
    }
    at += step.length;
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  // Leading: walk forward.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t at = start;
    const auto c = next_code_point(text, at);
    if (!c || !is_white_space(*c)) break;
    start = at;
  }
  // Trailing: find the last non-space character walking forward.
  std::size_t end = start;
  std::size_t at = start;
  while (at < text.size()) {
    const auto c = next_code_point(text, at);
    if (!c) {
      ++at;
      end = at;
    } else if (!is_white_space(*c)) {
      end = at;
    }
  }
  return text.substr(start, end - start);
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n)
    if (!next_code_point(text, at)) ++at;
  return text.substr(0, at);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace quillimar::text
