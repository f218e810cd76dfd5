/*
 * Checks the conversions between UTF-8, UTF-16 and file paths, above all on malformed input.
 * Strict conversions return no value when anything is wrong, while the lossy ones put U+FFFD in
 * place of the bad part. That character appears in the expected strings as the bytes EF BF BD.
 */
#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include "core/text/utf16.h"

namespace quillimar::text {
namespace {

TEST(Utf8, InvalidSequencesBecomeOneReplacementCharacterEach) {
  // A cut-off sequence that began correctly counts as one error, so E2 82 gives one replacement.
  // ED can't be followed by A0, nor F4 by 90, so there each byte is an error of its own.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFFz", "a\xEF\xBF\xBDz"},
      {"\xC3", "\xEF\xBF\xBD"},                       // cut short
      {"\xE2\x82", "\xEF\xBF\xBD"},                   // one maximal part, one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(replace_invalid_utf8(in), out);
}

TEST(Utf8, StepsGiveCodePointsAndLengths) {
  struct Case {
    std::string text;
    std::optional<char32_t> code_point;
    std::size_t length;
  };
  // A failed step still has a length of at least 1, so a loop over the text moves on. E0 80 80
  // gives 1 because E0 needs A0 to BF next; E2 82 is a good start and is passed over whole.
  const Case cases[] = {
      {"a", U'a', 1},          {"\xC3\xA9", U'\u00E9', 2}, {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4}, {"\xE2\x82", std::nullopt, 2}, {"\xE0\x80\x80", std::nullopt, 1},
      {"\x80", std::nullopt, 1},  {"\xF5\x80", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    const Utf8Step step = step_utf8(c.text, 0);
    EXPECT_EQ(step.code_point, c.code_point) << c.text;
    EXPECT_EQ(step.length, c.length) << c.text;
  }
}

TEST(Utf16, ConvertsStrictlyBothWays) {
  EXPECT_EQ(utf8_from_utf16(u"Zo\u00EB \U0001F600"), "Zo\xC3\xAB \xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_from_utf8("Zo\xC3\xAB \xF0\x9F\x98\x80"), u"Zo\u00EB \U0001F600");
  EXPECT_EQ(utf8_from_utf16(std::u16string(1, char16_t{0xD800})), std::nullopt);
  EXPECT_EQ(utf8_from_utf16(std::u16string(1, char16_t{0xDC00}) + u"a"), std::nullopt);
  EXPECT_EQ(utf16_from_utf8("\xC3"), std::nullopt);
}

TEST(Utf16, LossyConversionReplacesOnlyLoneSurrogates) {
  // The literal is split after \xBC because the c of "che" would otherwise be read as another hex
  // digit.
  EXPECT_EQ(utf8_from_utf16_lossy(u"K\u00FCche \U0001F600"), "K\xC3\xBC" "che \xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_from_utf16_lossy(u"a" + std::u16string(1, char16_t{0xD800}) + u"b"), "a\xEF\xBF\xBD" "b");
}

TEST(Paths, RoundTripAndShowWhatHasNoText) {
  EXPECT_EQ(path_to_utf8(path_from_utf8("Zo\xC3\xAB/x")), "Zo\xC3\xAB/x");
  EXPECT_EQ(path_text(path_from_utf8("Zo\xC3\xAB/x")), "Zo\xC3\xAB/x");
#ifdef _WIN32
  const std::filesystem::path lone_surrogate(std::wstring{L'a', wchar_t(0xD800)});
  EXPECT_EQ(path_to_utf8(lone_surrogate), std::nullopt);
  EXPECT_EQ(path_text(lone_surrogate), "a\xEF\xBF\xBD");
  EXPECT_EQ(path_text(path_from_utf8("a\xFF")), "a\xEF\xBF\xBD");
#else
  // Here a path is plain bytes, so the bad byte is kept in it and only shows when the path is
  // turned into text.
  EXPECT_EQ(path_to_utf8(path_from_utf8("a\xFF")), std::nullopt);
  EXPECT_EQ(path_text(path_from_utf8("a\xFF")), "a\xEF\xBF\xBD");
#endif
}

}  // namespace
}  // namespace quillimar::text
