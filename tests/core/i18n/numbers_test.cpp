/*
 * Tests how numbers become text: decimal_text rounds a double or an exact integer quotient to a
 * number of decimals and writes a dot, and with_separator then swaps the dot for a language's own
 * separator. Both forms of decimal_text round to nearest, with ties going to the even digit.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/i18n/numbers.h"

namespace quillimar::i18n {
namespace {

struct DoubleCase {
  double value;
  int decimals;
  std::string_view expected;
};

class DecimalDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DecimalDouble, RoundsToNearestAndHalvesToEven) {
  EXPECT_EQ(decimal_text(GetParam().value, GetParam().decimals), GetParam().expected)
      << GetParam().value << " with " << GetParam().decimals;
}

// Values such as 0.125, 0.375 and 2.5 are exact in binary, so they are real ties: 0.125 goes down
// to 0.12 and 0.375 up to 0.38, both ending in an even digit. A negative number of decimals counts
// as none, so 7.0 with -3 gives "7".
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalDouble,
                         ::testing::Values(DoubleCase{1.4, 2, "1.40"}, DoubleCase{12.34, 1, "12.3"},
                                           DoubleCase{12.36, 1, "12.4"}, DoubleCase{0.5, 0, "0"},
                                           DoubleCase{1.5, 0, "2"}, DoubleCase{2.5, 0, "2"},
                                           DoubleCase{3.5, 0, "4"}, DoubleCase{0.125, 2, "0.12"},
                                           DoubleCase{0.375, 2, "0.38"}, DoubleCase{0.0, 1, "0.0"},
                                           DoubleCase{1234567.0, 0, "1234567"}, DoubleCase{-2.25, 1, "-2.2"},
                                           DoubleCase{7.0, -3, "7"}));

struct ScaledCase {
  std::uint64_t value;
  std::uint64_t divisor;
  int decimals;
  std::string_view expected;
};

class DecimalScaled : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(DecimalScaled, IsExactOnIntegers) {
  EXPECT_EQ(decimal_text(GetParam().value, GetParam().divisor, GetParam().decimals), GetParam().expected);
}

// The divisor is the size of one unit in the last decimal place. 1'405'000'000 / 10'000'000 is
// 140.5, a tie that goes to 140 and reads "1.40"; one more in the value tips it to 141, so "1.41".
// With UINT64_MAX, adding half the divisor before dividing would wrap around, so that row guards
// the rounding against overflow.
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalScaled,
                         ::testing::Values(ScaledCase{1'400'000'000, 10'000'000, 2, "1.40"},
                                           ScaledCase{1'405'000'000, 10'000'000, 2, "1.40"},
                                           ScaledCase{1'415'000'000, 10'000'000, 2, "1.42"},
                                           ScaledCase{1'405'000'001, 10'000'000, 2, "1.41"},
                                           ScaledCase{999'999, 1'000, 0, "1000"},
                                           ScaledCase{1'500, 1'000, 0, "2"}, ScaledCase{2'500, 1'000, 0, "2"},
                                           ScaledCase{1'000'000, 100'000, 1, "1.0"},
                                           ScaledCase{50'000, 100'000, 1, "0.0"},
                                           ScaledCase{150'000, 100'000, 1, "0.2"},
                                           ScaledCase{UINT64_MAX, 10'000'000, 2, "18446744073.71"}));

struct SeparatorCase {
  std::string_view text;
  std::string_view separator;
  std::string_view expected;
};

class Separator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(Separator, ReplacesEveryDot) {
  EXPECT_EQ(with_separator(std::string(GetParam().text), GetParam().separator), GetParam().expected);
}

// An empty separator leaves the dot in place. \xD9\xAB is one two-byte character in UTF-8; the
// literal is split after it because a hex escape would otherwise take in the digit that follows.
INSTANTIATE_TEST_SUITE_P(Numbers, Separator,
                         ::testing::Values(SeparatorCase{"1.40", ",", "1,40"}, SeparatorCase{"1.40", ".", "1.40"},
                                           SeparatorCase{"1.40", "", "1.40"},
                                           SeparatorCase{"1.4.0", "\xD9\xAB", "1\xD9\xAB" "4\xD9\xAB" "0"},
                                           SeparatorCase{"640", ",", "640"}));

}  // namespace
}  // namespace quillimar::i18n
