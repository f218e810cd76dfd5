#pragma once
// Small UTF-8 helpers for text that comes from outside (codes, names, messages).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillimar::text {

// One step through UTF-8: a well-formed code point (no overlongs, surrogates or values past
// U+10FFFF) and its length, or no code point and the length of the longest start of a
// sequence that cannot be completed (at least 1; what one U+FFFD stands for).
struct Utf8Step {
  std::optional<char32_t> code_point;
  std::size_t length = 0;
};
Utf8Step step_utf8(std::string_view text, std::size_t at);

// Reads one code point at `at` and moves `at` past it; nothing (and `at` unchanged) when the
// bytes there are not valid UTF-8.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at);

bool is_valid_utf8(std::string_view text);

// The text with every invalid sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// Unicode white space (the White_Space property).
bool is_white_space(char32_t c);

// The text without leading and trailing Unicode white space (valid UTF-8 expected; an invalid
// byte counts as a non-space character).
std::string_view trim_white_space(std::string_view text);

// The first `count` characters (code points) of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count);

void append_utf8(std::string& out, char32_t c);

}  // namespace quillimar::text
