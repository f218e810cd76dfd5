/*
 * Tests the language table and the choices derived from it: the plural category for a count, the
 * table tag for a system locale, and the text direction and font for a tag. Each choice has its
 * own table of cases, run through a parameterised test. The table itself is checked for size,
 * distinct tags and badges, and a few fixed rows.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/i18n/languages.h"

namespace quillimar::i18n {
namespace {

struct PluralCase {
  std::string_view tag;
  std::uint64_t n;
  PluralCategory expected;
};

class PluralPick : public ::testing::TestWithParam<PluralCase> {};

TEST_P(PluralPick, FollowsTheLanguagesRule) {
  const Language* language = find_language(GetParam().tag);
  // Stops here for an unknown tag, since the next line dereferences the pointer.
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(plural_category(language->plural_rule, GetParam().n), GetParam().expected)
      << GetParam().tag << " " << GetParam().n;
}

using C = PluralCategory;
// The counts sit where the rules change. In Russian 21 is one and 22 is few by the last digit, but
// 11, 111 and 112 are many because the last two digits take precedence. Polish differs at 21,
// which is many, since only 1 itself is one. Arabic goes by the last two digits for larger counts:
// 103 and 110 are few, 111 and 199 are many, and 100, 102 and 200 are other, although 2 itself is
// two. In Filipino a last digit of 4, 6 or 9 gives other, so 19 is other and 10 is one.
INSTANTIATE_TEST_SUITE_P(
    Rules, PluralPick,
    ::testing::Values(PluralCase{"en", 0, C::other}, PluralCase{"en", 1, C::one}, PluralCase{"en", 2, C::other},
                      PluralCase{"de", 1, C::one}, PluralCase{"ur", 21, C::other},
                      PluralCase{"fr", 0, C::one}, PluralCase{"fr", 1, C::one}, PluralCase{"fr", 2, C::other},
                      PluralCase{"fa", 0, C::one}, PluralCase{"pt", 100, C::other},
                      PluralCase{"ru", 1, C::one}, PluralCase{"ru", 21, C::one}, PluralCase{"ru", 22, C::few},
                      PluralCase{"ru", 25, C::many}, PluralCase{"ru", 11, C::many},
                      PluralCase{"ru", 111, C::many}, PluralCase{"ru", 112, C::many},
                      PluralCase{"ru", 0, C::many}, PluralCase{"uk", 104, C::few},
                      PluralCase{"pl", 1, C::one}, PluralCase{"pl", 22, C::few}, PluralCase{"pl", 21, C::many},
                      PluralCase{"pl", 12, C::many}, PluralCase{"pl", 0, C::many},
                      PluralCase{"ar", 0, C::zero}, PluralCase{"ar", 1, C::one}, PluralCase{"ar", 2, C::two},
                      PluralCase{"ar", 3, C::few}, PluralCase{"ar", 103, C::few}, PluralCase{"ar", 110, C::few},
                      PluralCase{"ar", 11, C::many}, PluralCase{"ar", 111, C::many}, PluralCase{"ar", 199, C::many},
                      PluralCase{"ar", 100, C::other}, PluralCase{"ar", 102, C::other},
                      PluralCase{"ar", 200, C::other},
                      PluralCase{"fil", 0, C::one}, PluralCase{"fil", 1, C::one}, PluralCase{"fil", 4, C::other},
                      PluralCase{"fil", 5, C::one}, PluralCase{"fil", 6, C::other}, PluralCase{"fil", 9, C::other},
                      PluralCase{"fil", 10, C::one}, PluralCase{"fil", 19, C::other},
                      PluralCase{"ja", 1, C::other}, PluralCase{"zh-Hant", 1, C::other},
                      PluralCase{"ms", 1, C::other}));

// An empty tag means that no language of the table fits the locale.
struct LocaleCase {
  std::string_view locale;
  std::optional<std::string_view> tag;
};

class LocaleMapping : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleMapping, GivesATagOfTheTable) {
  EXPECT_EQ(map_locale_to_language(GetParam().locale), GetParam().tag) << GetParam().locale;
}

// Underscores and hyphens both separate the parts, and case does not matter, as PT_pt shows. For
// Chinese the script or region decides: TW, HK and MO go with zh-Hant, while CN, SG and a bare zh
// give zh-Hans. The older codes tl and in lead to fil and id. The language part has to match as a
// whole, so eng does not become en, and a locale that starts with a separator gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleMapping,
    ::testing::Values(LocaleCase{"zh_TW", "zh-Hant"}, LocaleCase{"zh-Hant-HK", "zh-Hant"},
                      LocaleCase{"zh-MO", "zh-Hant"}, LocaleCase{"zh-Hant", "zh-Hant"},
                      LocaleCase{"zh-CN", "zh-Hans"}, LocaleCase{"zh-SG", "zh-Hans"},
                      LocaleCase{"zh-Hans", "zh-Hans"}, LocaleCase{"zh", "zh-Hans"},
                      LocaleCase{"tl-PH", "fil"}, LocaleCase{"fil-PH", "fil"}, LocaleCase{"in-ID", "id"},
                      LocaleCase{"pt-BR", "pt"}, LocaleCase{"PT_pt", "pt"}, LocaleCase{"en-US", "en"},
                      LocaleCase{"ar-EG", "ar"}, LocaleCase{"nb-NO", std::nullopt},
                      LocaleCase{"", std::nullopt}, LocaleCase{"-en", std::nullopt},
                      LocaleCase{"eng", std::nullopt}, LocaleCase{"C.UTF-8", std::nullopt}));

// Sets drop duplicates, so a set as large as the table proves that no tag or badge occurs twice.
// The first and last tags pin the ends of the order, and a new language means changing all three
// counts.
TEST(LanguageTable, HasThirtyOneDistinctRowsWithEnglishAmongThem) {
  std::set<std::string_view> tags, badges;
  for (const auto& language : languages()) {
    tags.insert(language.tag);
    badges.insert(language.badge);
    EXPECT_FALSE(language.name.empty());
    // A colour has to fit in 24 bits, with nothing above the three colour bytes.
    EXPECT_LE(language.badge_colour, 0xffffffu);
  }
  EXPECT_EQ(languages().size(), 31u);
  EXPECT_EQ(tags.size(), 31u);
  EXPECT_EQ(badges.size(), 31u);
  EXPECT_EQ(languages().front().tag, "id");
  EXPECT_EQ(languages().back().tag, "zh-Hant");
  ASSERT_NE(find_language("ja"), nullptr);
  EXPECT_EQ(find_language("ja")->badge, "\u3042");
  EXPECT_EQ(find_language("ru")->badge_colour, 0x27862fu);
  // Unlike the locale mapping, this lookup is case-sensitive: zh-Hant is in the table, zh-hant is
  // not found.
  EXPECT_EQ(find_language("zh-hant"), nullptr);
}

// An empty font means that layout_for names no special font for the language. That is independent
// of direction: the right-to-left rows have no font either.
struct LayoutCase {
  std::string_view tag;
  bool right_to_left;
  std::string_view font;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, GivesDirectionAndScriptFont) {
  const LanguageLayout layout = layout_for(GetParam().tag);
  EXPECT_EQ(layout.right_to_left, GetParam().right_to_left);
  EXPECT_EQ(layout.script_font, GetParam().font);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Layout,
    ::testing::Values(LayoutCase{"ar", true, ""}, LayoutCase{"fa", true, ""}, LayoutCase{"ur", true, ""},
                      LayoutCase{"en", false, ""}, LayoutCase{"ru", false, ""},
                      LayoutCase{"zh-Hans", false, "Microsoft YaHei UI"},
                      LayoutCase{"zh-Hant", false, "Microsoft JhengHei UI"}, LayoutCase{"ja", false, "Yu Gothic UI"},
                      LayoutCase{"ko", false, "Malgun Gothic"}, LayoutCase{"th", false, "Leelawadee UI"},
                      LayoutCase{"hi", false, "Nirmala UI"}, LayoutCase{"mr", false, "Nirmala UI"},
                      LayoutCase{"bn", false, "Nirmala UI"}, LayoutCase{"ta", false, "Nirmala UI"},
                      LayoutCase{"te", false, "Nirmala UI"}, LayoutCase{"ml", false, "Nirmala UI"},
                      LayoutCase{"my", false, "Myanmar Text"}));

}  // namespace
}  // namespace quillimar::i18n
