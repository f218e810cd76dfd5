// Balloon and tooltip texts, the message preview, right-to-left reading, and a second copy's hand-over text.
#include <gtest/gtest.h>

#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "desktop/arguments.h"
#include "desktop/status/notification.h"
#include "desktop/tray/reading_order.h"

namespace quillimar::desktop {
namespace {

std::string utf8(const std::u16string& s) { return text::utf8_from_utf16(s).value(); }

TEST(ReadingOrder, TextsBeginningWithARightToLeftLetterAreEmbedded) {
  const std::pair<std::string, bool> cases[] = {
      {"\u0645\u062a\u0635\u0644 Nadia", true},  // Arabic first
      {"2 \u0645\u0646 3", true},                // a digit decides nothing
      {"\u05e9\u05dc\u05d5\u05dd.", true},       // Hebrew
      {"Quillimar\u2122", false},                // Latin first: the sign stays on the right
      {"Nadia \u0645\u062a\u0635\u0644", false},
      {"\u30d5\u30a1\u30a4\u30eb", false},       // Japanese
      {"\u0661\u0662 ...", false},               // Arabic digits alone
      {"", false},
  };

  for (const auto& [text, embedded] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(desktop::natural_reading(text), embedded ? desktop::right_to_left_embedding(text) : text);
  }
  EXPECT_EQ(desktop::right_to_left_embedding("x"), "\xE2\x80\xABx\xE2\x80\xAC");  // U+202B x U+202C
}

TEST(ReadingOrder, ATextBeginsLeftToRightWithItsFirstLetter) {
  const std::pair<std::string, bool> cases[] = {
      {"https://maps.example.org/place", true},
      {"Lina's PC", true},
      {"2 Nadia", true},
      {"\u0645\u062a\u0635\u0644 Nadia", false},
      {"2 \u0645\u0646 3", false},
      {"", false},
  };
  for (const auto& [text, left_to_right] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(desktop::begins_left_to_right(text), left_to_right);
  }
}

TEST(ReadingOrder, AnEmbeddedNameKeepsItsSignOnItsRight) {
  const std::pair<std::string, std::string> cases[] = {
      {"Quillimar\u2122: \u0645\u062a\u0635\u0644", "\u202BQuillimar\u2122\u200E: \u0645\u062a\u0635\u0644\u202C"},
      {"\u0645 Quillimar\u2122", "\u202B\u0645 Quillimar\u2122\u200E\u202C"},
      {"\u0645\u2122 \u2122", "\u202B\u0645\u2122 \u2122\u202C"},  // not after a left-to-right word
  };
  for (const auto& [text, embedded] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(desktop::right_to_left_embedding(text), embedded);
  }
}

TEST(Balloon, TitleAndBodyRule) {
  const std::string forty(40, 't'), sixty(60, 's');
  std::string cyrillic_40, cyrillic_50;  // two bytes a character
  for (int i = 0; i < 40; ++i) cyrillic_40 += "\u0436";
  for (int i = 0; i < 50; ++i) cyrillic_50 += "\u0436";
  struct Case {
    std::string title, body, shown_title, shown_body;
  };
  const Case cases[] = {
      {forty, "", forty, " "},
      {sixty, "", "Quillimar\u2122", sixty},
      {"Short", "Body", "Short", "Body"},
      {cyrillic_40, "", cyrillic_40, " "},
      {cyrillic_50, "", "Quillimar\u2122", cyrillic_50},
  };
  for (const auto& c : cases) {
    const Balloon b = balloon_texts(c.title, c.body);
    EXPECT_EQ(utf8(b.title), c.shown_title);
    EXPECT_EQ(utf8(b.body), c.shown_body);
  }
}

TEST(Balloon, CutsToTheShellsFieldsWithoutSplittingAPair) {
  const Balloon b = balloon_texts(std::string(70, 'a'), std::string(300, 'b'));
  EXPECT_EQ(b.title.size(), 63u);
  EXPECT_EQ(b.body.size(), 255u);
  // 62 units, then an emoji (two units) that would end at unit 64.
  const std::u16string cut = cut_to_units(std::string(62, 'a') + "\U0001F600", 63);
  EXPECT_EQ(cut, std::u16string(62, u'a'));
}

TEST(Tooltip, StatusInsideTheTipCutTo127Units) {
  i18n::choose_language("en");
  EXPECT_EQ(utf8(tooltip_text("Not connected")), "Quillimar\u2122: Not connected");
  EXPECT_EQ(tooltip_text(std::string(200, 'n')).size(), 127u);
}

TEST(MessagePreview, CollapsesWhiteSpaceAndCutsLongTexts) {
  std::string long_text;
  for (int i = 0; i < 30; ++i) long_text += "abcdef ";  // 210 characters
  const std::string three_hundred(300, 'm');
  struct Case {
    std::string text, preview;
  };
  const Case cases[] = {
      {"hello\n\n\t world", "hello world"},
      {three_hundred, std::string(119, 'm') + "\u2026"},
      {std::string(120, 'k'), std::string(120, 'k')},
      // Character 119 is a space: it is dropped before the ellipsis.
      {long_text, long_text.substr(0, 118) + "\u2026"},
      {std::string(130, 'x').replace(0, 2, "\u00e9"), "\u00e9" + std::string(118, 'x') + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_preview(c.text), c.preview) << c.text;
}

TEST(HandOver, ArgumentsRoundTripAndBadUnitsAreReplaced) {
  const std::vector<std::string> arguments = {"C:\\Users\\me\\Pictures", "quillimar://qr?x", "\u65e5\u672c.txt"};
  const std::u16string text = hand_over_text(arguments);
  EXPECT_EQ(read_hand_over(text.data(), text.size() * 2), arguments);

  const char16_t odd[] = {u'a', 0xD800, u'\n', u'\n', u'b', u'c'};
  EXPECT_EQ(read_hand_over(odd, sizeof odd - 1),  // the odd byte is dropped with "c"
            (std::vector<std::string>{"a\uFFFD", "b"}));
  EXPECT_TRUE(read_hand_over(nullptr, 0).empty());
}

TEST(Arguments, SwitchesCodeLinksAndPaths) {
  const ArgumentPlan plan = plan_arguments({"--startup", "QuilliMar:qr", "quillima", "D:\\x"});
  EXPECT_EQ(plan.code_links, std::vector<std::string>{"QuilliMar:qr"});
  EXPECT_EQ(plan.paths, (std::vector<std::filesystem::path>{"quillima", "D:\\x"}));
  EXPECT_TRUE(plan.did_something);
  EXPECT_FALSE(plan_arguments({"--updated"}).did_something);
}

TEST(Arguments, StartedAtLoginBySwitchOrStartupTask) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<int> activation_kind;
    bool at_login;
  };
  const Case cases[] = {
      {{"--startup"}, std::nullopt, true},       // the Run value
      {{}, startup_task_activation, true},       // a packaged copy's startup task
      {{}, 0, false},                            // a packaged copy launched by the person
      {{}, std::nullopt, false},
      {{"--Startup", "startup"}, std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(started_at_login(c.arguments, c.activation_kind), c.at_login);
}

}  // namespace
}  // namespace quillimar::desktop
