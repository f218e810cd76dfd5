#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/i18n/edition.h"
#include "core/i18n/i18n.h"
#include "support/wine.h"

namespace quillimar::i18n {
namespace {

// The expectations below quote these wordings. only_many and one_and_few have no [other] form on
// purpose: the tests of the plural fallback depend on that gap.
constexpr std::string_view english_text =
    "## number_decimal\n.\n"
    "## core_size_gb\n{n} GB\n## core_size_mb\n{n} MB\n## core_size_kb\n{n} KB\n"
    "## core_size_bytes (plural)\n[one] {n} byte\n[other] {n} bytes\n"
    "## core_speed\n{n} MB/s\n"
    "## core_files (plural)\n[one] {n} file\n[other] {n} files\n"
    "## core_messages (plural)\n[one] {n} message\n[other] {n} messages\n"
    "## core_files_and_messages\n{files} and {messages}\n"
    "## greeting\nHello, {name}\n"
    "## only_many (plural)\n[many] {n} of many\n"
    "## one_and_few (plural)\n[one] one {n}\n[few] few {n}\n"
    "## english_only\nonly in English\n";

// Russian-like rules with a comma separator; it lacks english_only.
constexpr std::string_view russian_text =
    "## number_decimal\n,\n"
    "## core_size_gb\n{n} \xD0\x93\xD0\x91\n"
    "## core_files (plural)\n[one] {n} file-one\n[few] {n} file-few\n[many] {n} file-many\n"
    "## greeting\nPrivet, {name}\n"
    "## only_many (plural)\n[other] ru other {n}\n";

// Arabic with a separator of two bytes.
constexpr std::string_view arabic_text = "## number_decimal\n\xD9\xAB\n";

class CatalogueStateTest : public ::testing::Test {
 protected:
  // The state's lookup reads this map through this, so the map is declared first and outlives the
  // state. std::less<> lets find take a string_view without building a string. The "de" text puts
  // two lines under a plain key, which makes it fail to parse.
  std::map<std::string, std::string_view, std::less<>> texts = {
      {"en", english_text}, {"ru", russian_text}, {"ar", arabic_text}, {"de", "## greeting\nfirst\nsecond\n"}};
  CatalogueState state{[this](std::string_view tag) -> std::optional<std::string_view> {
    auto it = texts.find(tag);
    // No value means that there is no text for the tag, as with "ja"; that is a different case
    // from "de", whose text exists but does not parse.
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }};
};

TEST_F(CatalogueStateTest, EnglishUntilALanguageIsChosen) {
  EXPECT_EQ(state.language(), "en");
  // text_for leaves placeholders in place; filled_text_for is the one that replaces them.
  EXPECT_EQ(state.text_for("greeting"), "Hello, {name}");
  EXPECT_EQ(state.filled_text_for("greeting", {{"name", "Ana"}}), "Hello, Ana");
}

TEST_F(CatalogueStateTest, UnknownKeyGivesEmptyText) {
  EXPECT_EQ(state.text_for("no_such_key"), "");
  EXPECT_EQ(state.plural_text_for("no_such_key", 3), "");
}

TEST_F(CatalogueStateTest, PluralTextOfAKeyIsItsOtherFormElseItsFirst) {
  // core_files has an "other" form, so that one is shown; one_and_few has none, so its first form
  // stands in.
  EXPECT_EQ(state.text_for("core_files"), "{n} files");
  EXPECT_EQ(state.text_for("one_and_few"), "one {n}");
}

TEST_F(CatalogueStateTest, OnlyFormServesEveryCount) {
  // English picks "one" for 1 and "other" for the rest, and this entry has neither, so each count
  // ends at its single [many] form.
  for (std::uint64_t n : {0, 1, 2, 5, 11, 100}) EXPECT_EQ(state.plural_text_for("only_many", n), std::to_string(n) + " of many");
}

TEST_F(CatalogueStateTest, PluralFillsTheCountFirst) {
  EXPECT_EQ(state.plural_text_for("core_files", 1), "1 file");
  EXPECT_EQ(state.plural_text_for("core_files", 0), "0 files");
  // The caller cannot change {n}; other names are filled.
  EXPECT_EQ(state.plural_text_for("core_files", 2, {{"n", "99"}}), "2 files");
}

TEST_F(CatalogueStateTest, TranslationUsesItsOwnRuleAndFallsBackToEnglish) {
  EXPECT_EQ(state.choose_language("ru"), "ru");
  // 21 ends in 1 and takes "one", 22 ends in 2 and takes "few", but 111 ends in 11 and takes
  // "many" despite its last digit.
  EXPECT_EQ(state.plural_text_for("core_files", 21), "21 file-one");
  EXPECT_EQ(state.plural_text_for("core_files", 22), "22 file-few");
  EXPECT_EQ(state.plural_text_for("core_files", 111), "111 file-many");
  // Missing category: the "other" form, here from the Russian entry.
  EXPECT_EQ(state.plural_text_for("only_many", 1), "ru other 1");
  // A key the translation lacks comes from English, with the English rule.
  EXPECT_EQ(state.text_for("english_only"), "only in English");
  // The Russian rule would call 21 "one" and give "21 message"; the rule has to come from the
  // language that supplied the entry.
  EXPECT_EQ(state.plural_text_for("core_messages", 21), "21 messages");
}

TEST_F(CatalogueStateTest, EditionTextsStandOverTheStateInTheirLanguagesOnly) {
  // The edition words greeting and core_files in English, and only greeting in Russian.
  const EditionTexts edition([](std::string_view tag) -> std::optional<std::string_view> {
    if (tag == "en") return "## greeting\nHi there, {name}\n## core_files (plural)\n[one] {n} item\n[other] {n} items\n";
    if (tag == "ru") return "## greeting\nZdravstvuj, {name}\n";
    return std::nullopt;
  }, state);
  EXPECT_EQ(edition.filled_text_for("greeting", {{"name", "Ana"}}), "Hi there, Ana");
  EXPECT_EQ(edition.plural_text_for("core_files", 1), "1 item");
  EXPECT_EQ(edition.text_for("english_only"), "only in English");
  state.choose_language("ru");
  EXPECT_EQ(edition.filled_text_for("greeting", {{"name", "Ana"}}), "Zdravstvuj, Ana");
  EXPECT_EQ(edition.plural_text_for("core_files", 22), "22 file-few");
  // A language the edition has nothing for keeps the catalogue's texts.
  state.choose_language("de");
  EXPECT_EQ(edition.text_for("greeting"), "Hello, {name}");
  state.choose_language("en");
  EXPECT_EQ(edition.text_for("greeting"), "Hi there, {name}");
  EXPECT_EQ(state.text_for("greeting"), "Hello, {name}") << "the state itself keeps its texts";
}

// One byte count with its text in English and its text after switching to Russian, which writes a
// decimal comma.
struct SizeCase {
  std::uint64_t bytes;
  std::string_view english;
  std::string_view comma;
};

class SizeText : public CatalogueStateTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeText, UsesDecimalUnits) {
  EXPECT_EQ(state.format_size(GetParam().bytes), GetParam().english);
  // The same state formats again after the switch, so the separator must follow the current
  // language. Russian translates only the GB entry; the other units keep their English words but
  // still take the comma.
  state.choose_language("ru");
  EXPECT_EQ(state.format_size(GetParam().bytes), GetParam().comma);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeText,
                         ::testing::Values(SizeCase{0, "0 bytes", "0 bytes"}, SizeCase{1, "1 byte", "1 byte"},
                                           SizeCase{999, "999 bytes", "999 bytes"},
                                           SizeCase{1'000, "1 KB", "1 KB"},
                                           SizeCase{999'999, "1000 KB", "1000 KB"},
                                           SizeCase{1'000'000, "1.0 MB", "1,0 MB"},
                                           SizeCase{1'250'000, "1.2 MB", "1,2 MB"},
                                           SizeCase{1'400'000'000, "1.40 GB", "1,40 \xD0\x93\xD0\x91"}));

TEST_F(CatalogueStateTest, MultiByteSeparatorReplacesEachDot) {
  state.choose_language("ar");
  // The literal is split after \xAB because a hex escape would otherwise swallow the digits that
  // follow. Arabic has only the separator here, so the unit words come from English.
  EXPECT_EQ(state.format_number(1.25, 2), "1\xD9\xAB" "25");
  EXPECT_EQ(state.format_size(1'400'000'000), "1\xD9\xAB" "40 GB");
  EXPECT_EQ(state.format_speed(12'345'678.0), "12\xD9\xAB" "3 MB/s");
}

struct CountCase {
  std::uint64_t files;
  std::uint64_t messages;
  std::string_view expected;
};

class CountPhrase : public CatalogueStateTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountPhrase, NamesWhatIsThere) {
  EXPECT_EQ(state.count_phrase(GetParam().files, GetParam().messages), GetParam().expected);
}

// A count of zero is left out of the phrase, except when both are zero: then the files are named,
// giving "0 files".
INSTANTIATE_TEST_SUITE_P(Counts, CountPhrase,
                         ::testing::Values(CountCase{3, 0, "3 files"}, CountCase{0, 2, "2 messages"},
                                           CountCase{3, 2, "3 files and 2 messages"},
                                           CountCase{1, 1, "1 file and 1 message"}, CountCase{0, 0, "0 files"}));

// chosen holds an explicit tag, or nothing to go through preferred in order. name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct ChoiceCase {
  const char* name;
  std::optional<std::string_view> chosen;
  std::vector<std::string> preferred;
  std::string_view expected;
};

class LanguageChoice : public CatalogueStateTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, TakesTheFirstCandidateThatMaps) {
  EXPECT_EQ(state.choose_language(GetParam().chosen, GetParam().preferred), GetParam().expected);
  EXPECT_EQ(state.language(), GetParam().expected);
}

// An explicit tag that does not map gives "en" without a look at preferred: "xx" with "ru-RU" is
// still "en". When following the preferences, "nb-NO" is passed over and "ru-RU" maps to "ru".
INSTANTIATE_TEST_SUITE_P(
    Choices, LanguageChoice,
    ::testing::Values(ChoiceCase{"ChosenTag", "ru", {"ar-EG"}, "ru"},
                      ChoiceCase{"ChosenTagThatDoesNotMap", "xx", {"ru-RU"}, "en"},
                      ChoiceCase{"FollowWindows", std::nullopt, {"nb-NO", "ru-RU", "ar"}, "ru"},
                      ChoiceCase{"OnlyUnsupported", std::nullopt, {"nb-NO", "da-DK"}, "en"},
                      ChoiceCase{"NothingPreferred", std::nullopt, {}, "en"},
                      ChoiceCase{"LanguageWithoutCatalogueStillChosen", "ja", {}, "ja"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CatalogueStateTest, MalformedOrMissingTranslationShowsEnglish) {
  // The choice stands even when its text is unusable; only the wording falls back to English.
  EXPECT_EQ(state.choose_language("de"), "de");  // its text does not parse
  EXPECT_EQ(state.text_for("greeting"), "Hello, {name}");
  EXPECT_EQ(state.choose_language("ja"), "ja");  // no text at all
  EXPECT_EQ(state.text_for("greeting"), "Hello, {name}");
}

TEST_F(CatalogueStateTest, ChoosingSetsLayout) {
  state.choose_language("ar");
  EXPECT_TRUE(state.layout().right_to_left);
  // Layout goes with the chosen language, not with its texts: "ja" has no catalogue here and still
  // gets its font.
  state.choose_language("ja");
  EXPECT_FALSE(state.layout().right_to_left);
  EXPECT_EQ(state.layout().script_font, "Yu Gothic UI");
  state.choose_language("en");
  EXPECT_EQ(state.layout().script_font, "");
}

TEST_F(CatalogueStateTest, TextsOutliveALanguageChange) {
  state.choose_language("ru");
  // This is a view, not a copy, so the characters behind it must stay alive through both changes
  // below.
  const std::string_view russian = state.text_for("greeting");
  state.choose_language("en");
  state.choose_language("ar");
  EXPECT_EQ(russian, "Privet, {name}");
}

TEST_F(CatalogueStateTest, LookupsWhileTheLanguageChanges) {
  std::atomic<bool> stop{false};
  // Readers only count mismatches; the main thread checks the total once they have all been
  // joined.
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::string text = state.filled_text_for("greeting", {{"name", "Ana"}});
        // A switch may fall between the two lookups, so each accepts either language, but a single
        // result must belong wholly to one of them.
        if (text != "Hello, Ana" && text != "Privet, Ana") ++bad;
        const std::string files = state.plural_text_for("core_files", 5);
        if (files != "5 files" && files != "5 file-many") ++bad;
      }
    });
  }
  for (int i = 0; i < 300; ++i) state.choose_language(i % 2 == 0 ? "ru" : "en");
  // Must come before the joins, since the readers loop until they see it.
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(CatalogueStateDeath, BrokenEnglishStopsTheProgramNamingTheFile) {
  if (testing::running_under_wine()) GTEST_SKIP() << "death tests start a second process; not run under Wine";
  // This style runs the test again from its start in a new process instead of going on from a
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Built outside EXPECT_DEATH, so construction has to survive a bad English text; the process
  // ends at the first lookup. The key "k" has a heading and nothing under it.
  CatalogueState broken{[](std::string_view) -> std::optional<std::string_view> { return "## k\n"; }};
  EXPECT_DEATH(broken.text_for("k"), "en\\.txt.*k: no text");
  CatalogueState missing{[](std::string_view) -> std::optional<std::string_view> { return std::nullopt; }};
  EXPECT_DEATH(missing.text_for("k"), "en\\.txt is missing");
}

}  // namespace
}  // namespace quillimar::i18n
