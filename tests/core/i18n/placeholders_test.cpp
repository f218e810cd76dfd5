/*
 * Tests the filling of {name} placeholders from a list of pairs, including unknown names,
 * unmatched braces, empty parts and repeated names. A second form takes one extra pair ahead of
 * the list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/i18n/placeholders.h"

namespace quillimar::i18n {
namespace {

struct FillCase {
  const char* name;
  std::string_view text;
  std::vector<Placeholder> pairs;
  std::string_view expected;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, ReplacesKnownNamesOnly) {
  EXPECT_EQ(fill_placeholders(GetParam().text, GetParam().pairs), GetParam().expected);
}

// A name runs from an open brace to the next close brace, so "{a{b}" asks for the unknown name
// "a{b" and stays as written. Inserted values are not filled again: with a set to "{b}", the text
// "{a} {b}" gives "{b} 2".
INSTANTIATE_TEST_SUITE_P(
    Placeholders, Fill,
    ::testing::Values(
        FillCase{"Plain", "Sending to {name}, {pct}%", {{"name", "Pixel"}, {"pct", "40"}}, "Sending to Pixel, 40%"},
        FillCase{"NoPlaceholders", "Not connected", {{"name", "x"}}, "Not connected"},
        FillCase{"Repeated", "{a}-{a}", {{"a", "1"}}, "1-1"},
        FillCase{"UnknownNameStays", "{a} {missing}", {{"a", "1"}}, "1 {missing}"},
        FillCase{"OpenBraceWithoutClose", "{a} and {b", {{"a", "1"}, {"b", "2"}}, "1 and {b"},
        FillCase{"NameRunsToNextCloseBrace", "{a{b} {b}", {{"b", "2"}}, "{a{b} 2"},
        FillCase{"EmptyName", "x{}y", {{"", "E"}}, "xEy"},
        FillCase{"ValueIsNotScannedAgain", "{a} {b}", {{"a", "{b}"}, {"b", "2"}}, "{b} 2"},
        FillCase{"ValueWithOwnName", "{a}", {{"a", "{a}"}}, "{a}"},
        FillCase{"FirstPairWins", "{a}", {{"a", "first"}, {"a", "second"}}, "first"},
        FillCase{"EmptyValue", "[{a}]", {{"a", ""}}, "[]"},
        FillCase{"MultiByteText", "\u00ab{name}\u00bb \u2026", {{"name", "\u0424"}}, "\u00ab\u0424\u00bb \u2026"},
        FillCase{"EmptyTemplate", "", {{"a", "1"}}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Both sources define n; the extra pair is looked at first, so the result has 7 and not caller,
// while name still comes from the list.
TEST(Fill, ExtraFirstPairComesBeforeTheOthers) {
  const std::vector<Placeholder> pairs = {{"n", "caller"}, {"name", "Pixel"}};
  EXPECT_EQ(fill_placeholders("{n} for {name}", Placeholder{"n", "7"}, pairs), "7 for Pixel");
}

}  // namespace
}  // namespace quillimar::i18n
