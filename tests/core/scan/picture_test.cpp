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
    bytes[18 + static_cast<std::size_t>(i)] = static_cast<char>((60000 >> (8 * i)) & 0xFF);
    bytes[22 + static_cast<std::size_t>(i)] = static_cast<char>(((-60000) >> (8 * i)) & 0xFF);
  }
  EXPECT_EQ(decode_picture(as_bytes(bytes)), std::nullopt);
}

}  // namespace
}  // namespace quillimar::scan
