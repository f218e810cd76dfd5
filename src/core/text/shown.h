#pragma once
// Text from the other side made harmless to show or log: nothing in it may move a terminal's
// cursor, retitle a window, plant a link, forge a log line or turn text around.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillimar::text {

// One line: every control character becomes its visible picture (ESC shows as U+241B), C1
// controls and direction controls become U+FFFD, broken UTF-8 becomes U+FFFD.
std::string shown_line(std::string_view text);

// The same, but line feeds and tabs stay: a message keeps its lines when printed.
std::string shown_lines(std::string_view text);

// Direction controls (embeddings, overrides, isolates and marks) that can reorder what is shown.
bool is_direction_control(char32_t c);

// Length in UTF-16 code units (a character outside the Basic Multilingual Plane counts 2);
// a broken byte counts 1.
std::size_t utf16_length(std::string_view utf8);

}  // namespace quillimar::text
