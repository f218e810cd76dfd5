#include <gtest/gtest.h>

#include <regex>

#include "cli/console_wording.h"
#include "core/engine/wording.h"
#include "core/i18n/builtin.h"
#include "core/i18n/i18n.h"
#include "support/catalogue_entries.h"

namespace quillimar::cli {
namespace {

// EXPECT is used because ASSERT needs a function that returns void, so a parse error is reported
// and the test goes on with whatever was read. The move is written out since returning a member of
// a local would copy it.
i18n::Catalogue parsed(std::string_view text) {
  i18n::ParseResult result = i18n::parse_catalogue(text);
  EXPECT_TRUE(result.ok()) << result.error;
  return std::move(result.catalogue);
}

TEST(ConsoleWording, RewordsOnlyEntriesTheCatalogueHasWithTheSamePlaceholders) {
  const i18n::Catalogue english = parsed(i18n::builtin_catalogue("en").value());
  const i18n::Catalogue console = parsed(console_texts("en").value());
  EXPECT_FALSE(console.empty());
  for (const auto& [key, entry] : console) {
    const auto original = english.find(key);
    // This has to be an ASSERT: the lines below dereference the iterator.
    ASSERT_NE(original, english.end()) << key << " is not in en.txt";
    EXPECT_EQ(entry.index(), original->second.index()) << key << ": plural in one, single in the other";
    // Names are gathered over all the forms of an entry before comparing, so a single plural form
    // may leave out a placeholder that another one has.
    std::set<std::string> names, original_names;
    for (const auto& text : i18n::entry_texts(entry)) names.merge(i18n::placeholder_names(text));
    for (const auto& text : i18n::entry_texts(original->second)) original_names.merge(i18n::placeholder_names(text));
    EXPECT_EQ(names, original_names) << key;
  }
}

TEST(ConsoleWording, SpeaksOfNoTrayNoWifiAndNoPhone) {
  const std::regex tray_program_words("tray|wi-?fi|phone", std::regex::icase);
  for (const auto& [key, entry] : parsed(console_texts("en").value()))
    for (const auto& text : i18n::entry_texts(entry)) EXPECT_FALSE(std::regex_search(text, tray_program_words)) << key;
}

TEST(ConsoleWording, ReplacesTheCatalogueInEnglishAndLeavesOtherLanguages) {
  const std::string catalogue_english(i18n::catalogue_state().text_for("core_status_waiting_scan"));
  const engine::Wording console(console_texts);
  i18n::choose_language("en");
  EXPECT_EQ(console.waiting_for_scan(), "Waiting for the other device to use the code…");
  EXPECT_EQ(console.queued(2, 3'000), "2 files (3 KB) will be sent once connected");
  EXPECT_EQ(console.connected_title("Ana"), "Connected to Ana") << "an entry the console keeps";
  i18n::choose_language("de");
  const i18n::Catalogue german = parsed(i18n::builtin_catalogue("de").value());
  EXPECT_EQ(console.waiting_for_scan(), std::get<std::string_view>(german.at("core_status_waiting_scan")));
  i18n::choose_language("en");
  EXPECT_EQ(engine::Wording().waiting_for_scan(), catalogue_english) << "without the edition, the catalogue";
}

}  // namespace
}  // namespace quillimar::cli
