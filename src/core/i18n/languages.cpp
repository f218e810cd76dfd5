#include "core/i18n/languages.h"

#include <array>
#include <string>

namespace quillimar::i18n {

namespace {

using R = PluralRule;

// Tags must be unique, as a lookup stops at the first match. The rows "zh-Hans", "zh-Hant", "fil"
// and "id" must stay, because map_locale_to_language reads their tags without testing for null.
constexpr std::array<Language, 31> table = {{
    {"id", "Bahasa Indonesia", "Id", 0x9e2e2e, R::always_other},
    {"ms", "Bahasa Melayu", "Ms", 0x278643, R::always_other},
    {"de", "Deutsch", "De", 0x6f2e9e, R::one_other},
    {"en", "English", "En", 0x7e7325, R::one_other},
    {"es", "Espa\u00f1ol", "Es", 0x297d8e, R::one_other},
    {"fil", "Filipino", "Fil", 0x9e2e6b, R::filipino},
    {"fr", "Fran\u00e7ais", "Fr", 0x3b7e25, R::zero_and_one},
    {"it", "Italiano", "It", 0x332e9e, R::one_other},
    {"sw", "Kiswahili", "Sw", 0x9e532e, R::one_other},
    {"nl", "Nederlands", "Nl", 0x257e5d, R::one_other},
    {"pl", "Polski", "Pl", 0x952e9e, R::polish},
    {"pt", "Portugu\u00eas", "Pt", 0x657722, R::zero_and_one},
    {"vi", "Ti\u1ebfng Vi\u1ec7t", "Vi", 0x2e669e, R::always_other},
    {"tr", "T\u00fcrk\u00e7e", "Tr", 0x9e2e45, R::one_other},
    {"ru", "\u0420\u0443\u0441\u0441\u043a\u0438\u0439", "\u0420\u0443", 0x27862f, R::east_slavic},
    {"uk", "\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430", "\u0423\u043a", 0x582e9e,
     R::east_slavic},
    {"ar", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "\u0639", 0x8e6d29, R::arabic},
    {"ur", "\u0627\u0631\u062f\u0648", "\u0627\u0631", 0x257e7b, R::one_other},
    {"fa", "\u0641\u0627\u0631\u0633\u06cc", "\u0641\u0627", 0x9e2e82, R::zero_and_one},
    {"mr", "\u092e\u0930\u093e\u0920\u0940", "\u092e", 0x4e7e25, R::one_other},
    {"hi", "\u0939\u093f\u0928\u094d\u0926\u0940", "\u0939\u093f", 0x2e409e, R::zero_and_one},
    {"bn", "\u09ac\u09be\u0982\u09b2\u09be", "\u09ac\u09be", 0x9e3c2e, R::zero_and_one},
    {"ta", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", "\u0ba4", 0x27864f, R::one_other},
    {"te", "\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41", "\u0c24\u0c46", 0x7e2e9e, R::one_other},
    {"ml", "\u0d2e\u0d32\u0d2f\u0d3e\u0d33\u0d02", "\u0d2e", 0x767722, R::one_other},
    {"th", "\u0e44\u0e17\u0e22", "\u0e44\u0e17", 0x2e7d9e, R::always_other},
    {"my", "\u1019\u103c\u1014\u103a\u1019\u102c", "\u1019\u103c", 0x9e2e5c, R::always_other},
    {"ko", "\ud55c\uad6d\uc5b4", "\ud55c", 0x338627, R::always_other},
    {"ja", "\u65e5\u672c\u8a9e", "\u3042", 0x412e9e, R::always_other},
    {"zh-Hans", "\u7b80\u4f53\u4e2d\u6587", "\u7b80", 0x9e622e, R::always_other},
    {"zh-Hant", "\u7e41\u9ad4\u4e2d\u6587", "\u7e41", 0x257e68, R::always_other},
}};

// Both bounds count as inside; callers pass a remainder, not the whole number.
bool ends_in(std::uint64_t value, std::uint64_t low, std::uint64_t high) { return value >= low && value <= high; }

}  // namespace

PluralCategory plural_category(PluralRule rule, std::uint64_t n) {
  const std::uint64_t mod10 = n % 10;
  const std::uint64_t mod100 = n % 100;
  switch (rule) {
    case R::always_other:
      return PluralCategory::other;
    case R::zero_and_one:
      return n <= 1 ? PluralCategory::one : PluralCategory::other;
    case R::east_slavic:
      // 21 and 101 give one; 11 ends in 1 as well but goes on to many.
      if (mod10 == 1 && mod100 != 11) return PluralCategory::one;
      // 22 to 24 give few, while 12 to 14 are held back and give many, as 5 and 20 do.
      if (ends_in(mod10, 2, 4) && !ends_in(mod100, 12, 14)) return PluralCategory::few;
      return PluralCategory::many;
    case R::polish:
      // Only 1 itself gives one here, so 21 gives many, unlike in the rule above.
      if (n == 1) return PluralCategory::one;
      if (ends_in(mod10, 2, 4) && !ends_in(mod100, 12, 14)) return PluralCategory::few;
      return PluralCategory::many;
    case R::arabic:
      if (n == 0) return PluralCategory::zero;
      if (n == 1) return PluralCategory::one;
      if (n == 2) return PluralCategory::two;
      // The last two digits decide from here on: 103 gives few and 111 gives many, while 100, 101
      // and 102 fit neither range and give other.
      if (ends_in(mod100, 3, 10)) return PluralCategory::few;
      if (ends_in(mod100, 11, 99)) return PluralCategory::many;
      return PluralCategory::other;
    case R::filipino:
      // The last digit alone decides: 14 gives other, while 5 and 10 give one.
      return mod10 == 4 || mod10 == 6 || mod10 == 9 ? PluralCategory::other : PluralCategory::one;
    case R::one_other:
      break;
  }
  return n == 1 ? PluralCategory::one : PluralCategory::other;
}

std::string_view entry_form(const Entry& entry, PluralRule rule, std::optional<std::uint64_t> n) {
  if (const auto* text = std::get_if<std::string_view>(&entry)) return *text;
  const auto& forms = std::get<std::vector<PluralForm>>(entry);
  if (forms.empty()) return {};
  const PluralCategory wanted = n ? plural_category(rule, *n) : PluralCategory::other;
  const PluralForm* other = nullptr;
  for (const auto& form : forms) {
    if (form.category == wanted) return form.text;
    if (other == nullptr && form.category == PluralCategory::other) other = &form;
  }
  return other != nullptr ? other->text : forms.front().text;
}

std::span<const Language> languages() { return table; }

const Language* find_language(std::string_view tag) {
  for (const auto& language : table)
    if (language.tag == tag) return &language;
  return nullptr;
}

LanguageLayout layout_for(std::string_view tag) {
  // A tag not named below keeps the empty script_font, and an unknown tag also reads left to
  // right.
  LanguageLayout layout;
  layout.right_to_left = tag == "ar" || tag == "fa" || tag == "ur";
  if (tag == "zh-Hans")
    layout.script_font = "Microsoft YaHei UI";
  else if (tag == "zh-Hant")
    layout.script_font = "Microsoft JhengHei UI";
  else if (tag == "ja")
    layout.script_font = "Yu Gothic UI";
  else if (tag == "ko")
    layout.script_font = "Malgun Gothic";
  else if (tag == "th")
    layout.script_font = "Leelawadee UI";
  else if (tag == "hi" || tag == "mr" || tag == "bn" || tag == "ta" || tag == "te" || tag == "ml")
    layout.script_font = "Nirmala UI";
  else if (tag == "my")
    layout.script_font = "Myanmar Text";
  return layout;
}

std::optional<std::string_view> map_locale_to_language(std::string_view locale) {
  // A working copy in lower case with hyphens, so that "zh_TW" is compared as "zh-tw"; only ASCII
  // letters change. The copy ends with this call, so what is returned must be a tag from the
  // table, not a view into the copy.
  std::string name(locale);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  const std::string_view view = name;
  const std::size_t dash = view.find('-');
  const std::string_view first = view.substr(0, dash);
  if (first == "zh") {
    std::string_view rest = dash == std::string_view::npos ? std::string_view{} : view.substr(dash + 1);
    // Looks at each part after "zh", since a script or region need not come directly after it.
    // "zh-tw" stops at "tw"; plain "zh" and "zh-cn" run out of parts and get "zh-Hans".
    while (!rest.empty()) {
      const std::size_t next = rest.find('-');
      const std::string_view part = rest.substr(0, next);
      if (part == "tw" || part == "hk" || part == "mo" || part == "hant") return find_language("zh-Hant")->tag;
      rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return find_language("zh-Hans")->tag;
  }
  // Tagalog "tl" and the former Indonesian code "in" have no rows of their own, so they are mapped
  // before the general lookup.
  if (first == "tl") return find_language("fil")->tag;
  if (first == "in") return find_language("id")->tag;
  // Only the first part counts: "pt-br" finds "pt", while an empty name finds nothing.
  if (const Language* language = find_language(first)) return language->tag;
  return std::nullopt;
}

}  // namespace quillimar::i18n
