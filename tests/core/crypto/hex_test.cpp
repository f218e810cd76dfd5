#include <gtest/gtest.h>

#include "core/crypto/crypto.h"

namespace quillimar::crypto {
namespace {

TEST(Hex, WritesLowerCaseHighNibbleFirst) {
  const Bytes bytes = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hex(bytes), "000fa5ff");
  EXPECT_EQ(hex({}), "");
}

TEST(Hex, ReadsEitherCase) {
  EXPECT_EQ(unhex("0fA5fF"), (Bytes{0x0f, 0xa5, 0xff}));
  EXPECT_EQ(unhex(""), Bytes{});
}

TEST(Hex, RejectsUnusableText) {
  // Spaces and a 0x prefix are refused, not skipped. The last text has four bytes, so it fails for
  // its characters and not for an odd length.
  for (const char* text : {"0", "abc", "0g", "zz", " 0f", "0f ", "0x0f", "\xc3\xa9\xc3\xa9"})
    EXPECT_FALSE(unhex(text)) << text;
}

TEST(Hex, RoundTripsEveryByte) {
  Bytes all(256);
  // The index is an int because a byte would wrap to 0 after 255 and the loop would never end.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(unhex(hex(all)), all);
}

TEST(Hex, ASecretReadsLikeAnyHexAndRefusesTheSame) {
  const auto secret = secret_from_hex("00ff10Ab");
  ASSERT_TRUE(secret);
  EXPECT_EQ(Bytes(secret->view().begin(), secret->view().end()), (Bytes{0x00, 0xff, 0x10, 0xab}));
  for (const char* text : {"0", "0g", "0x0f"}) EXPECT_FALSE(secret_from_hex(text)) << text;
}

TEST(ConstantTimeEqual, ComparesContentAndLength) {
  const Bytes a = {1, 2, 3}, b = {1, 2, 4}, c = {1, 2};
  EXPECT_TRUE(equal_in_constant_time(a, a));
  EXPECT_FALSE(equal_in_constant_time(a, b));
  EXPECT_FALSE(equal_in_constant_time(a, c));
}

TEST(RandomBytes, GivesTheLengthAskedAndVaries) {
  EXPECT_TRUE(random_bytes(0).empty());
  const Bytes first = random_bytes(32), second = random_bytes(32);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace quillimar::crypto
