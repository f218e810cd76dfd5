#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/i18n/catalogue.h"

namespace quillimar::i18n {

// How a language picks a plural category for a whole number.
enum class PluralRule : std::uint8_t {
  always_other,     // ja, ko, th, vi, id, ms, my, zh-Hans, zh-Hant
  zero_and_one,     // fr, pt, hi, bn, fa: one for 0 and 1
  east_slavic,      // ru, uk
  polish,           // pl
  arabic,           // ar
  filipino,         // fil
  one_other,        // en and the rest: one for exactly 1
};

PluralCategory plural_category(PluralRule rule, std::uint64_t n);

// The text of an entry: of a plural one, the form the rule picks for n, else its "other"
// form, else its first; with no n, its "other" form (else its first).
std::string_view entry_form(const Entry& entry, PluralRule rule, std::optional<std::uint64_t> n);

struct Language {
  std::string_view tag;
  std::string_view name;    // in the language itself
  std::string_view badge;   // short label drawn on a disc
  std::uint32_t badge_colour;  // 0xRRGGBB
  PluralRule plural_rule;
};

// The 31 languages in the order the Settings list shows them.
std::span<const Language> languages();

// The row with exactly this tag, or null.
const Language* find_language(std::string_view tag);

// What the drawing kit and the Windows layer need to know about a language.
struct LanguageLayout {
  bool right_to_left = false;
  std::string_view script_font;  // empty: the kit's default face
};

LanguageLayout layout_for(std::string_view tag);

// A locale name such as "pt-BR", "zh_TW" or "in-ID" to a tag of the table.
std::optional<std::string_view> map_locale_to_language(std::string_view locale);

}  // namespace quillimar::i18n
