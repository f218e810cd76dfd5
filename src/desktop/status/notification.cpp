#include "desktop/status/notification.h"

#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"

namespace quillimar::desktop {

namespace {

constexpr std::size_t long_title_bytes = 31;
constexpr std::size_t long_title_characters = 48;

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += text::step_utf8(text, at).length) ++count;
  return count;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::u16string cut_to_units(std::string_view text, std::size_t units) {
  std::u16string wide = text::utf16_from_utf8(text::replace_invalid_utf8(text)).value_or(std::u16string());
  if (wide.size() <= units) return wide;
  wide.resize(units);
  if (!wide.empty() && is_high_surrogate(wide.back())) wide.pop_back();
  return wide;
}

Balloon balloon_texts(std::string_view title, std::string_view body) {
  if (body.empty()) {
    if (title.size() > long_title_bytes && character_count(title) > long_title_characters)
      return {cut_to_units(product_title, balloon_title_units), cut_to_units(title, balloon_body_units)};
    return {cut_to_units(title, balloon_title_units), u" "};
  }
  return {cut_to_units(title, balloon_title_units), cut_to_units(body, balloon_body_units)};
}

std::u16string tooltip_text(std::string_view status_line) {
  return cut_to_units(i18n::filled_text_for("win_tip", {{"status", status_line}}), tip_units);
}

std::string message_preview(std::string_view text) {
  const std::string valid = text::replace_invalid_utf8(text);
  std::string collapsed;
  std::size_t characters = 0;
  bool after_space = false;
  for (std::size_t at = 0; at < valid.size();) {
    const char32_t c = *text::next_code_point(valid, at);
    const bool space = text::is_white_space(c);
    if (space && after_space) continue;
    after_space = space;
    text::append_utf8(collapsed, space ? U' ' : c);
    ++characters;
  }
  if (characters <= preview_characters) return collapsed;
  std::string head(text::first_characters(collapsed, preview_characters - 1));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  return head + "\u2026";
}

}  // namespace quillimar::desktop
