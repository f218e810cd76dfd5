/*
 * Pins down the text form of link messages: numbers, head fields and body, the keyword table,
 * whole messages, and the pieces long text is cut into. The byte 0x1F separates head fields and
 * the first newline starts the body, so inputs are written out with those bytes in place. The
 * tests share no state; some pass what make_message built to read_message, so that both sides of
 * the format are held together.
 */
#include "core/link/message.h"

#include <gtest/gtest.h>

namespace quillimar::link {
namespace {

// One text with the result wanted from both readers; nullopt means the reader must refuse it. A
// row can differ by sign: "-7" gives -7 as signed and is refused as unsigned.
struct NumberCase {
  std::string text;
  std::optional<std::uint64_t> as_unsigned;
  std::optional<std::int64_t> as_signed;
};

TEST(MessageNumbers, ReadAsTheLinkWritesThem) {
  const NumberCase cases[] = {
      {"0", 0, 0},
      {"+7", 7, 7},
      {"-7", std::nullopt, -7},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"18446744073709551615", 18446744073709551615u, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"9223372036854775807", 9223372036854775807u, 9223372036854775807},
      {"-9223372036854775808", std::nullopt, INT64_MIN},
      {"-9223372036854775809", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_unsigned(c.text), c.as_unsigned) << c.text;
    EXPECT_EQ(read_signed(c.text), c.as_signed) << c.text;
  }
}

TEST(MessageSyntax, HeadFieldsAndBody) {
  // The literals are broken up because a hex escape swallows each hex digit after it: "\x1Fa1"
  // would be one oversized escape. The two separators in a row make an empty field that still
  // counts, hence five.
  const MessageParts parts = split_message("TEXT\x1F" "a1b2c3\x1F" "0\x1F\x1F" "1\nline one\nline two");
  ASSERT_EQ(parts.head.size(), 5u);
  EXPECT_EQ(parts.head[0], "TEXT");
  EXPECT_EQ(parts.head[3], "");
  EXPECT_EQ(parts.body, "line one\nline two");

  EXPECT_EQ(split_message("").head.size(), 1u);
  EXPECT_EQ(split_message("BYE").body, "");
}

TEST(MessageTable, ListsEveryKeywordInOrder) {
  std::size_t index = 0;
  for (const KeywordEntry& entry : keyword_table()) {
    EXPECT_EQ(static_cast<std::size_t>(entry.keyword), index++) << entry.word;
    // Comparing addresses demands the table's own row, not an equal copy.
    EXPECT_EQ(find_keyword(entry.word), &entry);
  }
  EXPECT_EQ(index, 27u);
  EXPECT_EQ(find_keyword("hello"), nullptr);  // keywords are compared byte for byte
}

TEST(MessageTable, FileNeedsSevenOrEightHeadFields) {
  // Head fields are counted with the keyword, so the rows have 7, 8, 6 and 9.
  const std::pair<std::string, bool> cases[] = {
      {"FILE\x1F" "5\x1F" "0\x1F" "10\x1F" "text/plain\x1F\x1F" "a.txt", true},
      {"FILE\x1F" "5\x1F" "0\x1F" "10\x1F" "text/plain\x1F\x1F" "a.txt\x1F" "0", true},
      {"FILE\x1F" "5\x1F" "0\x1F" "10\x1F" "text/plain\x1F", false},
      {"FILE\x1F" "5\x1F" "0\x1F" "10\x1F" "text/plain\x1F\x1F" "a.txt\x1F" "0\x1F" "x", false},
  };
  for (const auto& [text, readable] : cases) {
    EXPECT_EQ(read_message(text).has_value(), readable) << split_message(text).head.size();
  }
  const auto seven = read_message(cases[0].first);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->signed_field(0), 5);
  EXPECT_EQ(seven->field(5), "a.txt");
  EXPECT_EQ(seven->field(6), "");  // left out: the receiver counts it as 0
}

TEST(MessageTable, BuildAndReadAreOneCallEach) {
  const std::string text = make_message(Keyword::TEXT, {"00ff00", "0", "1", "2"}, "piece\nwith a line");
  EXPECT_EQ(text, "TEXT\x1F" "00ff00\x1F" "0\x1F" "1\x1F" "2\npiece\nwith a line");
  const auto message = read_message(text);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->keyword, Keyword::TEXT);
  EXPECT_EQ(message->unsigned_field(3), 2u);
  EXPECT_EQ(message->body, "piece\nwith a line");

  EXPECT_EQ(make_message(Keyword::BYE, {}), "BYE");
  EXPECT_FALSE(read_message("NOPE\x1F" "1"));
  EXPECT_FALSE(read_message("GO"));  // the batch id is missing
}

TEST(MessageTable, ANameCannotAddFields) {
  const std::string text = make_message(Keyword::SKIP, {"1", "2", "evil\x1F" "name\nhead"});
  const auto message = read_message(text);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->fields.size(), 3u);
  // The separator and the newline each became U+FFFD. Left raw, the first would open a fourth
  // field and the second would start the body.
  EXPECT_EQ(message->field(2), "evil\xEF\xBF\xBDname\xEF\xBF\xBDhead");
}

TEST(TextPieces, NonBmpCharactersCountTwoUnits) {
  std::string text;
  // One such character is four bytes but two UTF-16 units, so 25,000 of them are 50,000 units:
  // five pieces of 10,000 units, each 5,000 characters.
  for (int i = 0; i < 25'000; ++i) text += "\xF0\x9F\x98\x80";
  const auto pieces = cut_text(text);
  ASSERT_EQ(pieces.size(), 5u);
  for (const auto piece : pieces) EXPECT_EQ(piece.size(), 5'000u * 4);
}

TEST(TextPieces, CutsNeverSplitACharacter) {
  // 9,999 single units then a pair: the pair does not fit and starts the next piece.
  std::string text(9'999, 'a');
  text += "\xF0\x9F\x98\x80";
  text += "b";
  const auto pieces = cut_text(text);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], std::string(9'999, 'a'));
  EXPECT_EQ(pieces[1], "\xF0\x9F\x98\x80" "b");

  // Empty text still gives one piece, an empty one.
  ASSERT_EQ(cut_text("").size(), 1u);
  EXPECT_EQ(cut_text("")[0], "");
  EXPECT_EQ(cut_text(std::string(10'000, 'x')).size(), 1u);
  EXPECT_EQ(cut_text(std::string(10'001, 'x')).size(), 2u);
}

}  // namespace
}  // namespace quillimar::link
