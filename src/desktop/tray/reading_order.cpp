#include "desktop/tray/reading_order.h"

#include "core/text/utf8.h"

namespace quillimar::desktop {

namespace {

enum class Direction { none, left_to_right, right_to_left };

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Hebrew, Arabic, Syriac, Thaana and their presentation forms; digits there are weak.
bool right_to_left_letter(char32_t c) {
  if (in(c, 0x0660, 0x0669) || in(c, 0x06F0, 0x06F9)) return false;
  return in(c, 0x0590, 0x08FF) || in(c, 0xFB1D, 0xFDFF) || in(c, 0xFE70, 0xFEFF);
}

// Letters of the other scripts; punctuation, symbols, digits and marks decide nothing.
bool left_to_right_letter(char32_t c) {
  if (in(c, 'A', 'Z') || in(c, 'a', 'z')) return true;
  const bool neutral = c < 0x00C0 || c == 0x00D7 || c == 0x00F7 || in(c, 0x2000, 0x2BFF) || in(c, 0x3000, 0x303F) ||
                       in(c, 0xFE00, 0xFE0F) || in(c, 0xFF00, 0xFF20);
  return !neutral && !right_to_left_letter(c);
}

Direction first_strong(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> c = text::next_code_point(text, at);
    if (!c) return Direction::none;
    if (right_to_left_letter(*c)) return Direction::right_to_left;
    if (left_to_right_letter(*c)) return Direction::left_to_right;
  }
  return Direction::none;
}

// A sign after a left-to-right word (the trade mark in "Quillimar™") is neutral: inside a
// right-to-left embedding it would move to the word's left. A left-to-right mark after it
// keeps it with the word.
std::string signs_kept_with_words(const std::string& text) {
  constexpr char32_t trade_mark = 0x2122;
  std::string out;
  out.reserve(text.size());
  bool after_left_to_right_letter = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const std::optional<char32_t> c = text::next_code_point(text, at);
    if (!c) {
      out.append(text, start, text.size() - start);
      break;
    }
    out.append(text, start, at - start);
    if (*c == trade_mark && after_left_to_right_letter) out += "\u200E";
    after_left_to_right_letter = left_to_right_letter(*c);
  }
  return out;
}

}  // namespace

std::string right_to_left_embedding(std::string text) { return "\u202B" + signs_kept_with_words(text) + "\u202C"; }

bool begins_left_to_right(std::string_view text) { return first_strong(text) == Direction::left_to_right; }

std::string natural_reading(std::string text) {
  if (first_strong(text) != Direction::right_to_left) return text;
  return right_to_left_embedding(std::move(text));
}

}  // namespace quillimar::desktop
