#include <gtest/gtest.h>

#include <fstream>

#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"
#include "support/code_pictures.h"
#include "support/temp_dir.h"

namespace quillimar::scan {
namespace {

Frame solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  Frame f;
  f.width = width;
  f.height = height;
  // The sides are widened before multiplying, so the byte count is not computed in int.
  f.bgra.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < f.bgra.size(); i += 4) {
    f.bgra[i] = b;
    f.bgra[i + 1] = g;
    f.bgra[i + 2] = r;
    f.bgra[i + 3] = 255;
  }
  return f;
}

// Copies `part` into `frame` with its top-left corner at (x, y).
void paste(Frame& frame, const Frame& part, int x, int y) {
  // Rows are copied one at a time because the two frames differ in width. Nothing is clipped: the
  // caller must keep the whole part inside the frame, or the copy runs into the next row or past
  // the buffer.
  for (int row = 0; row < part.height; ++row)
    std::copy_n(&part.bgra[static_cast<std::size_t>(row * part.width) * 4], part.width * 4,
                &frame.bgra[(static_cast<std::size_t>(y + row) * static_cast<std::size_t>(frame.width) +
                             static_cast<std::size_t>(x)) * 4]);
}

Frame drawn(const qrcode::Symbol& symbol, int scale) {
  // The last argument is four modules' worth of pixels at the chosen scale, for example 16 at
  // scale 4.
  return testing::enlarged(qrcode::render_image(symbol), scale, 4 * scale);
}

std::string sample_link() {
  qr::CodeInfo info;
  info.network_name = "DIRECT-XY-Quillimar";
  info.passphrase = "0123456789abcdef";
  info.code_secret = "00112233445566778899aabbccddeeff";
  info.port = 47575;
  info.name = "Küchen-PC";
  info.made_by_pc = true;
  return qr::build_code_link(info);
}

TEST(ReadCode, GreyHasIntegerWeights) {
  EXPECT_EQ(area_scaled(grey_of(solid(1, 1, 10, 20, 255)), 960).pixels, std::vector<std::uint8_t>{(77 * 255 + 150 * 20 + 29 * 10) >> 8});
}

TEST(ReadCode, GreyIsAveragedOverTheAreaEachPixelCovers) {
  // Fine stripes: nearest neighbour would keep only black or only white.
  Frame stripes = solid(1920, 1080, 0, 0, 0);
  for (std::size_t i = 0; i < stripes.bgra.size(); i += 8) stripes.bgra[i] = stripes.bgra[i + 1] = stripes.bgra[i + 2] = 255;
  const auto grey = area_scaled(grey_of(stripes), 960);
  ASSERT_EQ(grey.width, 960);
  ASSERT_EQ(grey.height, 540);
  for (auto p : grey.pixels) ASSERT_NEAR(p, 127, 1);
  // Three source pixels into two: the middle one is shared.
  Frame three = solid(3, 1, 0, 0, 0);
  for (int c = 0; c < 3; ++c) three.bgra[8 + static_cast<std::size_t>(c)] = 255;
  const auto two = area_scaled(grey_of(three), 2);
  EXPECT_EQ(two.pixels, (std::vector<std::uint8_t>{0, 170}));
  // Never scaled up; never below one pixel.
  EXPECT_EQ(area_scaled(grey_of(solid(300, 200, 1, 1, 1)), 960).width, 300);
  const auto thin = area_scaled(grey_of(solid(4000, 1, 1, 1, 1)), 480);
  EXPECT_EQ(thin.width, 480);
  EXPECT_EQ(thin.height, 1);
}

GreyImage grey_from(int width, std::vector<std::uint8_t> pixels) {
  return GreyImage{width, static_cast<int>(pixels.size()) / width, std::move(pixels)};
}

TEST(GreyImage, SmoothingAveragesEachNeighbourhoodWithTheEdgesRepeated) {
  const auto dot = smoothed(grey_from(3, {0, 0, 0, 0, 90, 0, 0, 0, 0}));
  EXPECT_EQ(dot.pixels, std::vector<std::uint8_t>(9, 10));
  // At the edge the border pixel counts again for the missing neighbours.
  EXPECT_EQ(smoothed(grey_from(3, {90, 0, 0})).pixels, (std::vector<std::uint8_t>{60, 30, 0}));
}

TEST(GreyImage, SharpeningPushesEdgesApartAndLeavesFlatAreas) {
  const auto flat = grey_from(4, std::vector<std::uint8_t>(16, 77));
  EXPECT_EQ(sharpened(flat, 1, 200).pixels, flat.pixels);
  // A soft step from 100 to 160: the dark side darker, the light side lighter, within 0..255.
  const auto step = sharpened(grey_from(4, {100, 100, 160, 160}), 1, 150);
  EXPECT_EQ(step.pixels, (std::vector<std::uint8_t>{100, 70, 190, 160}));
  const auto hard = sharpened(grey_from(2, {0, 255}), 1, 300);
  EXPECT_EQ(hard.pixels, (std::vector<std::uint8_t>{0, 255}));
}

TEST(GreyImage, MiddleKeepsTheCentreAcrossAndDown) {
  std::vector<std::uint8_t> pixels(8 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
  const auto centre = middle(grey_from(8, pixels), 50);
  EXPECT_EQ(centre.width, 4);
  EXPECT_EQ(centre.height, 2);
  EXPECT_EQ(centre.pixels, (std::vector<std::uint8_t>{10, 11, 12, 13, 18, 19, 20, 21}));
}

TEST(ReadCode, OnePixelAndBrokenFramesGiveNothing) {
  EXPECT_EQ(read_code_from_frame(solid(1, 1, 0, 0, 0)), std::nullopt);
  EXPECT_EQ(read_code_from_frame(Frame{}), std::nullopt);
  Frame short_buffer = solid(10, 10, 255, 255, 255);
  // Ten by ten pixels need 400 bytes. With 12 left, the stated size no longer matches the buffer.
  short_buffer.bgra.resize(12);
  EXPECT_EQ(read_code_from_frame(short_buffer), std::nullopt);
}

TEST(ReadCode, ReadsADrawnCodeLink) {
  const auto link = sample_link();
  EXPECT_EQ(read_code_from_frame(drawn(*qrcode::encode(link), 4)), link);
}

TEST(ReadCode, SkipsContentThatIsNotUtf8AndTriesTheNextSymbol) {
  // The bytes 0xFF and 0xFE can't occur in UTF-8, so the symbol itself is readable but its content
  // is not text.
  const qrcode::Segment bad{qrcode::Mode::byte, 3, Bytes{0xFF, 0xFE, 0x41}};
  const auto bad_code = drawn(qrcode::make_symbol({bad}, 1, 0), 5);
  const auto good_code = drawn(*qrcode::encode("GOOD"), 5);
  EXPECT_EQ(read_code_from_frame(bad_code), std::nullopt);
  // Both orders are tried so that the result can't hang on which symbol the decoder reports first.
  for (bool bad_first : {true, false}) {
    // Leaves 10 pixels at the outer sides and 20 between the codes. The size is taken from
    // bad_code alone, so good_code must not be noticeably larger.
    Frame both = solid(bad_code.width * 2 + 40, bad_code.height + 20, 255, 255, 255);
    paste(both, bad_first ? bad_code : good_code, 10, 10);
    paste(both, bad_first ? good_code : bad_code, bad_code.width + 30, 10);
    EXPECT_EQ(read_code_from_frame(both), std::optional<std::string>("GOOD")) << bad_first;
  }
}

TEST(ReadCode, SmallCodeInAWideFrameIsFoundAtFullWidth) {
  // Two pixels per module: too fine once 1,600 pixels are squeezed into 960.
  const auto code = drawn(*qrcode::encode(sample_link()), 2);
  Frame wide = solid(1600, 900, 255, 255, 255);
  paste(wide, code, 700, 300);
  EXPECT_TRUE(decode_symbols(area_scaled(grey_of(wide), 960), Threshold::local).empty());
  EXPECT_EQ(read_code_from_frame(wide), sample_link());
}

struct PhotoCase {
  std::string_view name;
  testing::PhotoLook look;
};

// GoogleTest finds this by its name and uses it to show the parameter in messages; otherwise it
// would fall back to a dump of the raw bytes.
void PrintTo(const PhotoCase& c, std::ostream* out) { *out << c.name; }

class ReadPhoto : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(ReadPhoto, FindsTheCode) {
  const auto link = sample_link();
  const auto photo = testing::photo_of_text(link, GetParam().look);
  EXPECT_EQ(read_code_from_frame(photo), link);
}

// Starts from the default look and lets the caller change it, so each case below names only the
// fields that set it apart.
testing::PhotoLook look(auto&& change) {
  testing::PhotoLook l;
  change(l);
  return l;
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Looks, ReadPhoto,
    ::testing::Values(
        PhotoCase{"plain", look([](auto&) {})},
        PhotoCase{"rotated_17", look([](auto& l) { l.rotation_degrees = 17; })},
        PhotoCase{"rotated_45", look([](auto& l) { l.rotation_degrees = 45; })},
        PhotoCase{"upside_down", look([](auto& l) { l.rotation_degrees = 180; })},
        PhotoCase{"small", look([](auto& l) { l.module_pixels = 3; })},
        PhotoCase{"large_in_hd", look([](auto& l) {
                    l.width = 1280;
                    l.height = 720;
                    l.module_pixels = 9;
                  })},
        PhotoCase{"off_centre_in_full_hd", look([](auto& l) {
                    l.width = 1920;
                    l.height = 1080;
                    l.module_pixels = 5;
                    l.centre_x = 0.3;
                    l.centre_y = 0.6;
                  })},
        PhotoCase{"blurred", look([](auto& l) {
                    l.module_pixels = 5;
                    l.blur_radius = 2;
                  })},
        PhotoCase{"noisy", look([](auto& l) { l.noise = 40; })},
        PhotoCase{"tilted", look([](auto& l) {
                    l.tilt = 0.2;
                    l.rotation_degrees = 8;
                    l.module_pixels = 5;
                  })},
        PhotoCase{"dim_and_low_contrast", look([](auto& l) {
                    l.ink = 70;
                    l.paper = 150;
                    l.noise = 10;
                    l.blur_radius = 1;
                  })}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Preview, MirroredAndAtMost640Wide) {
  Frame f = solid(1280, 720, 0, 0, 0);
  auto* left = &f.bgra[(100u * 1280 + 0) * 4];
  left[0] = 1;
  left[1] = 2;
  left[2] = 3;
  left[3] = 7;  // alpha is not copied
  const auto preview = make_preview(f);
  ASSERT_EQ(preview.width, 640);
  ASSERT_EQ(preview.height, 360);
  // Preview (639, 50) comes from source (floor(0 * 2), 100).
  const auto* px = &preview.bgra[(50u * 640 + 639) * 4];
  // The values arrive unchanged although the neighbouring pixels are black: the preview picks
  // single pixels and does not average as grey_for_width does.
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[1], 2);
  EXPECT_EQ(px[2], 3);
  EXPECT_EQ(px[3], 255);
  // Column 0 comes from the right side of the source, which is black. Without mirroring it would
  // show the 1.
  EXPECT_EQ(preview.bgra[(50u * 640 + 0) * 4], 0);

  const auto small = make_preview(solid(100, 50, 9, 9, 9));
  EXPECT_EQ(small.width, 100);
  EXPECT_EQ(small.height, 50);
  const auto dot = make_preview(solid(1, 1, 9, 9, 9));
  EXPECT_EQ(dot.width, 1);
  EXPECT_EQ(dot.height, 1);
  // Shrinking by ten would leave half a row, so the height is held at one.
  const auto strip = make_preview(solid(6400, 5, 9, 9, 9));
  EXPECT_EQ(strip.width, 640);
  EXPECT_EQ(strip.height, 1);
}

TEST(Picture, TransparentPartsBecomeWhite) {
  Frame f = solid(2, 1, 0, 0, 0);
  f.bgra[3] = 0;    // fully transparent black
  f.bgra[7] = 128;  // half transparent black
  flatten_onto_white(f);
  EXPECT_EQ(f.bgra[0], 255);
  EXPECT_EQ(f.bgra[3], 255);
  // Black at alpha 128 lets 255 - 128 = 127 of the white through. Alpha ends at 255 in both
  // pixels.
  EXPECT_EQ(f.bgra[4], 127);
  EXPECT_EQ(f.bgra[7], 255);
}

TEST(Picture, MissingEmptyOrGarbageFilesGiveNothing) {
  testing::TempDir dir;
  EXPECT_EQ(load_picture(dir.path() / "missing.png"), std::nullopt);
  std::ofstream(dir.path() / "empty.png", std::ios::binary).flush();
  EXPECT_EQ(load_picture(dir.path() / "empty.png"), std::nullopt);
  // The first eight bytes are the genuine PNG signature, so a check of the signature alone would
  // accept this file.
  std::ofstream(dir.path() / "garbage.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really a picture";
  EXPECT_EQ(load_picture(dir.path() / "garbage.png"), std::nullopt);
  EXPECT_EQ(load_picture(dir.path()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace quillimar::scan
