#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/i18n/builtin.h"
#include "core/i18n/catalogue.h"
#include "core/i18n/i18n.h"
#include "core/i18n/languages.h"
#include "support/catalogue_entries.h"

namespace quillimar::i18n {
namespace {

// Finds the categories by trying the counts 0 to 999 instead of keeping a second list per rule. A
// rule that gives one for 1 and other for the rest yields {one, other}. A category that only
// starts at 1000 or above would not be found.
std::set<PluralCategory> reachable_categories(PluralRule rule) {
  std::set<PluralCategory> categories;
  for (std::uint64_t n = 0; n < 1000; ++n) categories.insert(plural_category(rule, n));
  return categories;
}

// Parsed on first use and kept for the whole run. The entries hold views into the built-in text,
// so that text has to outlive this static. The lambda returns a value, which rules out the ASSERT
// macros; after a failed EXPECT it carries on, with an empty text if the catalogue is missing.
const Catalogue& english() {
  static const Catalogue catalogue = [] {
    const auto text = builtin_catalogue("en");
    EXPECT_TRUE(text.has_value());
    ParseResult parsed = parse_catalogue(text.value_or(""));
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return std::move(parsed.catalogue);
  }();
  return catalogue;
}

TEST(EnglishCatalogue, HasEveryEntry) {
  std::size_t plural = 0;
  for (const auto& [key, entry] : english()) plural += std::holds_alternative<std::vector<PluralForm>>(entry) ? 1 : 0;
  EXPECT_EQ(english().size(), 224u);
  EXPECT_EQ(plural, 18u);
}

// For a single entry n is ignored, and the expected text keeps its placeholders unfilled.
struct TellingText {
  std::string_view key;
  std::uint64_t n;  // for plural entries
  std::string_view expected;
};

class EnglishTexts : public ::testing::TestWithParam<TellingText> {};

TEST_P(EnglishTexts, AreTheProductsWords) {
  // One state serves all parameters. No language is chosen here, so the expected English words
  // depend on what a new CatalogueState starts with.
  static CatalogueState state{[](std::string_view tag) { return builtin_catalogue(tag); }};
  const auto& [key, n, expected] = GetParam();
  const bool plural = std::holds_alternative<std::vector<PluralForm>>(english().at(key));
  // Filling i and file with their own placeholders leaves them readable in the result, so only the
  // count changes: win_file_line with 3 gives "File {i} of 3: {file}".
  if (plural)
    EXPECT_EQ(state.plural_text_for(key, n, {{"i", "{i}"}, {"file", "{file}"}}), expected);
  else
    EXPECT_EQ(state.text_for(key), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Telling, EnglishTexts,
    ::testing::Values(TellingText{"number_decimal", 0, "."}, TellingText{"core_size_gb", 0, "{n} GB"},
                      TellingText{"core_size_bytes", 1, "1 byte"}, TellingText{"core_size_bytes", 2, "2 bytes"},
                      TellingText{"core_speed", 0, "{n} MB/s"}, TellingText{"core_files", 1, "1 file"},
                      TellingText{"core_messages", 4, "4 messages"},
                      TellingText{"core_files_and_messages", 0, "{files} and {messages}"},
                      TellingText{"core_the_phone", 0, "the phone"},
                      TellingText{"core_reason_silent", 20, "Nothing arrived for 20 seconds"},
                      TellingText{"core_reason_silent", 1, "Nothing arrived for 1 second"},
                      TellingText{"win_error_code", 0, "error {code}"},
                      TellingText{"win_tip", 0, "Quillimar\u2122: {status}"},
                      TellingText{"win_language_system", 0, "Windows' language ({language})"},
                      TellingText{"win_status_sending", 0, "Sending to {name}, {pct}%"},
                      TellingText{"win_file_line", 1, "File {i} of 1: {file}"},
                      TellingText{"win_file_line", 3, "File {i} of 3: {file}"},
                      TellingText{"win_bytes_line", 0, "{done} of {total} \u00b7 {speed}"},
                      TellingText{"win_bytes_line_no_speed", 0, "{done} of {total}"},
                      TellingText{"win_message_count", 0, "{i} of {n}"},
                      TellingText{"win_status_idle", 0, "Not connected"},
                      TellingText{"win_status_hosting", 0, "Showing a QR code\u2026"},
                      TellingText{"win_menu_send_files", 0, "Send files\u2026"}, TellingText{"win_done", 0, "Done."}));

// Every language file built into the program against the English one.
class BuiltinCatalogue : public ::testing::TestWithParam<std::string_view> {};

// The two ASSERTs stop early because the rest dereferences the language and reads the parsed
// catalogue. The keys are then compared in both directions, first for English keys that are absent
// here, then for keys that English does not have.
TEST_P(BuiltinCatalogue, MatchesEnglish) {
  const std::string_view tag = GetParam();
  const Language* language = find_language(tag);
  ASSERT_NE(language, nullptr) << tag << ".txt is not a language of the table";
  const ParseResult parsed = parse_catalogue(builtin_catalogue(tag).value());
  ASSERT_TRUE(parsed.ok()) << tag << ".txt: " << parsed.error;
  const Catalogue& catalogue = parsed.catalogue;
  const std::set<PluralCategory> needed = reachable_categories(language->plural_rule);

  for (const auto& [key, english_entry] : english())
    EXPECT_TRUE(catalogue.contains(key)) << tag << ".txt lacks " << key;
  for (const auto& [key, entry] : catalogue) {
    const auto english_it = english().find(key);
    if (english_it == english().end()) {
      ADD_FAILURE() << tag << ".txt has " << key << ", which English does not";
      // There is no English entry to compare with, and english_it must not be dereferenced below.
      continue;
    }
    const bool plural = std::holds_alternative<std::vector<PluralForm>>(entry);
    const bool english_plural = std::holds_alternative<std::vector<PluralForm>>(english_it->second);
    EXPECT_EQ(plural, english_plural) << tag << ".txt " << key << (english_plural ? " must be plural" : " must be single");

    std::set<std::string> english_names;
    for (const auto& text : entry_texts(english_it->second)) english_names.merge(placeholder_names(text));
    // A plural form may leave out the count ("one file" without {n}); every
    // other name stays, and the entry as a whole has them all.
    std::set<std::string> entry_names;
    for (const auto& text : entry_texts(entry)) {
      EXPECT_FALSE(text.empty()) << tag << ".txt " << key << " has an empty text";
      std::set<std::string> names = placeholder_names(text);
      // If English uses {n}, a form such as "one file" has the names {} and is compared as {n}.
      // This allowance is for the count in plural entries only; a form that drops {name} still
      // fails.
      if (plural && !names.contains("n") && english_names.contains("n")) names.insert("n");
      EXPECT_EQ(names, english_names) << tag << ".txt " << key << ": \"" << text << "\"";
      // The names are read afresh because the set above may have gained an n that the text lacks.
      // If every form leaves out {n}, entry_names has no n and the check after the loop fails.
      entry_names.merge(placeholder_names(text));
    }
    EXPECT_EQ(entry_names, english_names) << tag << ".txt " << key;
    if (plural) {
      std::set<PluralCategory> present;
      for (const auto& form : std::get<std::vector<PluralForm>>(entry)) present.insert(form.category);
      // An entry with an [other] form passes whatever else it lacks. Without one, each category
      // the language's rule can reach needs its own form.
      if (!present.contains(PluralCategory::other)) {
        for (const PluralCategory category : needed) {
          EXPECT_TRUE(present.contains(category))
              << tag << ".txt " << key << " lacks [" << category_name(category) << "] and has no [other]";
        }
      }
    }
  }
}

// The tags come from the built-in files, not from the language table, so a file whose tag is not
// in the table is still tested and fails at the lookup.
std::vector<std::string_view> builtin_tags() {
  std::vector<std::string_view> tags;
  for (const auto& catalogue : builtin_catalogues()) tags.push_back(catalogue.tag);
  return tags;
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, BuiltinCatalogue, ::testing::ValuesIn(builtin_tags()),
                         [](const auto& p) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so zh-Hans becomes zh_Hans.
                           std::string name(p.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The last open item while translations are written: every language of the
// table has its file.
TEST(BuiltinCatalogues, EveryLanguageHasAFile) {
  EXPECT_EQ(languages().size(), 31u);
  for (const auto& language : languages()) EXPECT_TRUE(builtin_catalogue(language.tag)) << language.tag;
}

}  // namespace
}  // namespace quillimar::i18n
