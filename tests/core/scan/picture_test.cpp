/*
 * Checks that picture bytes and raw bitmap rows become frames of tightly packed BGRA pixels, or
 * nothing when they can't. The first group builds BMP bytes in memory and sends them through a
 * file on disk and load_picture, then on to read_code_from_frame; the oversized header goes
 * straight to decode_picture. The second group calls frame_from_bgra_rows with buffers small
 * enough to count by hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/qrcode/qrcode.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"
#include "support/code_pictures.h"
#include "support/temp_dir.h"

namespace quillimar::scan {
namespace {

std::string as_text_copy(const Bytes& bytes) { return std::string(as_text(bytes)); }

// Decoding real picture files: stb_image on Linux, the imaging component on Windows.
class PictureFiles : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    // Binary mode keeps Windows from widening newline bytes inside the picture. The stream is a
    // temporary, so the file is closed before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  testing::TempDir dir;
};

TEST_F(PictureFiles, ReadsACodeFromABitmap) {
  const auto code = testing::enlarged(qrcode::render_image(*qrcode::encode("PICTURE CODE")), 4);
  const auto picture = load_picture(write("code.bmp", as_text_copy(bmp_file(code))));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, code.width);
  EXPECT_EQ(picture->height, code.height);
  EXPECT_EQ(picture->bgra, code.bgra);
  EXPECT_EQ(read_code_from_frame(*picture), std::optional<std::string>("PICTURE CODE"));
}

TEST_F(PictureFiles, OnePixelPictureIsReadAndHasNoCode) {
  Frame dot;
  dot.width = dot.height = 1;
  dot.bgra = {10, 20, 30, 255};
  const auto picture = load_picture(write("dot.bmp", as_text_copy(bmp_file(dot))));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 1);
  EXPECT_EQ(read_code_from_frame(*picture), std::nullopt);
}

TEST_F(PictureFiles, HugeDimensionsAreRefused) {
  Frame dot;
  dot.width = dot.height = 1;
  dot.bgra = {10, 20, 30, 255};
  auto bytes = as_text_copy(bmp_file(dot));
  // Claim 60000 x 60000 pixels in the header.
  for (int i = 0; i < 4; ++i) {
    // Both fields are little-endian, the width at byte 18 and the height at byte 22. 60000 is
    // 0xEA60, stored as 60 EA 00 00. The negative height marks rows stored top first.
    bytes[18 + static_cast<std::size_t>(i)] = static_cast<char>((60000 >> (8 * i)) & 0xFF);
    bytes[22 + static_cast<std::size_t>(i)] = static_cast<char>(((-60000) >> (8 * i)) & 0xFF);
  }
  EXPECT_EQ(decode_picture(as_bytes(bytes)), std::nullopt);
}

}  // namespace
}  // namespace quillimar::scan

namespace quillimar::scan {
namespace {

TEST(FrameFromBitmap, CopiesRowsAcrossPaddedStrides) {
  // Two rows of two pixels; rows padded to 12 bytes as a system bitmap may do.
  const Bytes padded = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE,
                        9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
  // Each row uses 2 * 4 = 8 of its 12 bytes, and the other four must be skipped.
  const auto frame = frame_from_bgra_rows(padded, 2, 2, 12);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->bgra, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // The last row needs no padding after it.
  EXPECT_TRUE(frame_from_bgra_rows(ByteView(padded).first(20), 2, 2, 12).has_value());
  // With a stride of 8 the second row starts at byte 8, so the same 0xEE bytes now count as
  // pixels.
  const auto tight = frame_from_bgra_rows(ByteView(padded).first(16), 2, 2, 8);
  ASSERT_TRUE(tight.has_value());
  EXPECT_EQ(tight->bgra, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 9, 10, 11, 12}));
}

TEST(FrameFromBitmap, RefusesBuffersTooSmallOrStridesTooShort) {
  const Bytes bytes(16, 0);
  // Two rows at stride 12 need 12 + 8 = 20 bytes and only 16 are there. In the next case a stride
  // of 4 can't hold a row of 8.
  EXPECT_FALSE(frame_from_bgra_rows(bytes, 2, 2, 12).has_value());
  EXPECT_FALSE(frame_from_bgra_rows(bytes, 2, 2, 4).has_value());
  EXPECT_FALSE(frame_from_bgra_rows(bytes, 0, 2, 8).has_value());
  EXPECT_FALSE(frame_from_bgra_rows({}, 1, 1, 4).has_value());
  EXPECT_TRUE(frame_from_bgra_rows(ByteView(bytes).first(4), 1, 1, 4).has_value());
}

}  // namespace
}  // namespace quillimar::scan
