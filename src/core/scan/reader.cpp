#include "core/scan/reader.h"

#include <algorithm>
#include <array>

#include <ZXing/ReadBarcode.h>

namespace quillimar::scan {

namespace {

// Scaling by W / T with exact integer arithmetic, so a frame squeezed to T pixels is
// exactly T wide (floating point can land a hair below).
struct Scale {
  std::int64_t numerator = 1;  // W, or 1 when not scaling
  std::int64_t denominator = 1;  // T

  static Scale down_to(int width, int target) {
    // The default of 1 / 1 leaves sizes and positions unchanged.
    if (target <= 0 || width <= target) return {};
    return {width, target};
  }
  // Multiplies before dividing: 720 rows of a frame scaled from 1280 to 640 give 720 * 640 / 1280
  // = 360.
  int size(int source) const { return std::max(1, static_cast<int>(source * denominator / numerator)); }
  int source(int i, int limit) const {
    return static_cast<int>(std::min<std::int64_t>(limit - 1, i * numerator / denominator));
  }
};

}  // namespace

std::vector<std::string> decode_symbols(const GreyImage& image, Threshold threshold) {
  std::vector<std::string> contents;
  if (image.width <= 0 || image.height <= 0) return contents;
  ZXing::ReaderOptions options;
  options.setFormats(ZXing::BarcodeFormat::QRCode);
  options.setTryHarder(true);
  options.setTryRotate(false);  // QR finder patterns are found at any angle anyway
  options.setTryInvert(true);   // a phone in dark mode
  options.setTryDownscale(false);  // the tries choose their own sizes
  options.setBinarizer(threshold == Threshold::local ? ZXing::Binarizer::LocalAverage : ZXing::Binarizer::FixedThreshold);
  options.setMaxNumberOfSymbols(symbols_per_picture);
  const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
  for (const auto& barcode : ZXing::ReadBarcodes(view, options)) {
    // The bytes the symbol carries, not the reader's guess at their character set.
    const auto& bytes = barcode.bytes();
    contents.emplace_back(bytes.begin(), bytes.end());
  }
  return contents;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t need;
    char32_t value;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 2;
      value = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 3;
      value = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 4;
      value = b0 & 0x07u;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a cut-off sequence fails without reading
    // past the end.
    if (i + need > text.size()) return false;
    for (std::size_t k = 1; k < need; ++k) {
      const auto b = static_cast<std::uint8_t>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      value = (value << 6) | (b & 0x3Fu);
    }
    // Two-byte sequences need no test for overlong forms, since a lead of C2 or more already gives
    // at least 0x80. ED A0 80 decodes to the surrogate D800 and is refused.
    if ((need == 3 && value < 0x800) || (need == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += need;
  }
  return true;
}

namespace {

// The largest copy searched: wider pictures are averaged down to it.
constexpr int largest_width = 1600;

// Which grey copy a try looks at: the frame's, or that copy enlarged for codes of two or
// three pixels a module (whole, or its middle where a person holds the phone to a camera).
enum class Source { frame, enlarged, enlarged_middle };
// What is done to it before the reader tells dark from light.
enum class Look { plain, sharpened, smoothed_and_sharpened };
enum class Use { both, picture, camera };

struct Try {
  Source source;
  Look look;
  Threshold threshold;
  Use use;
};

// Cheapest and most often right first, as measured on webcam-like pictures. A camera frame
// gets the first and one other in turn; a picture gets them all until one reads.
constexpr std::array tries = {
    Try{Source::frame, Look::plain, Threshold::local, Use::both},
    Try{Source::frame, Look::smoothed_and_sharpened, Threshold::local, Use::both},
    Try{Source::frame, Look::smoothed_and_sharpened, Threshold::fixed, Use::both},
    Try{Source::frame, Look::sharpened, Threshold::local, Use::both},
    Try{Source::frame, Look::plain, Threshold::fixed, Use::both},
    // Searching the whole enlarged copy would take most of the time between two frames.
    Try{Source::enlarged, Look::plain, Threshold::local, Use::picture},
    Try{Source::enlarged_middle, Look::plain, Threshold::local, Use::camera},
};

GreyImage looked_at(const GreyImage& grey, Look look) {
  switch (look) {
    case Look::plain: return grey;
    // Three pixels around: the width of a blurred edge of a module.
    case Look::sharpened: return sharpened(grey, 3, 150);
    case Look::smoothed_and_sharpened: return sharpened(smoothed(grey), 3, 200);
  }
  return grey;
}

std::optional<std::string> first_text(const GreyImage& image, Threshold threshold) {
  for (auto& text : decode_symbols(image, threshold))
    if (is_valid_utf8(text)) return std::move(text);
  return std::nullopt;
}

// Edges crisp before they are interpolated, so fine modules stay apart.
GreyImage enlarged(const GreyImage& grey) { return doubled(sharpened(grey, 1, 100)); }

// The frame's grey copies, each made once and only when a try needs it.
class Greys {
 public:
  explicit Greys(const Frame& frame) : frame_(area_scaled(grey_of(frame), largest_width)) {}

  std::optional<std::string> read(const Try& t) { return first_text(looked_at(copy(t.source), t.look), t.threshold); }

 private:
  const GreyImage& copy(Source source) {
    auto& slot = copies_[static_cast<std::size_t>(source)];
    if (!slot) {
      switch (source) {
        case Source::frame: return frame_;
        case Source::enlarged: slot = enlarged(frame_); break;
        case Source::enlarged_middle: slot = enlarged(middle(frame_, 75)); break;
      }
    }
    return *slot;
  }

  GreyImage frame_;
  std::array<std::optional<GreyImage>, 3> copies_;
};

}  // namespace

std::optional<std::string> read_code_from_frame(const Frame& frame) {
  if (!frame.valid()) return std::nullopt;
  Greys greys(frame);
  for (const auto& t : tries)
    if (t.use != Use::camera)
      if (auto text = greys.read(t)) return text;
  return std::nullopt;
}

std::optional<std::string> CameraSearch::next(const Frame& frame) {
  if (!frame.valid()) return std::nullopt;
  Greys greys(frame);
  if (auto text = greys.read(tries.front())) return text;
  for (std::size_t step = 1; step < tries.size(); ++step) {
    turn_ = 1 + turn_ % (tries.size() - 1);
    const auto& t = tries[turn_];
    if (t.use != Use::picture) return greys.read(t);
  }
  return std::nullopt;
}

Frame make_preview(const Frame& frame) {
  Frame preview;
  // An invalid frame gives an empty preview of size 0 x 0.
  if (!frame.valid()) return preview;
  const auto scale = Scale::down_to(frame.width, 640);
  preview.width = scale.size(frame.width);
  preview.height = scale.size(frame.height);
  preview.bgra.resize(static_cast<std::size_t>(preview.width) * static_cast<std::size_t>(preview.height) * 4);
  // The source columns are worked out once for all rows and counted from the right, which mirrors
  // the picture. At 1280 shrunk to 640, output column 0 takes source column 639 * 2 = 1278.
  std::vector<int> columns(static_cast<std::size_t>(preview.width));
  for (int x = 0; x < preview.width; ++x)
    columns[static_cast<std::size_t>(x)] = scale.source(preview.width - 1 - x, frame.width);
  auto* out = preview.bgra.data();
  for (int y = 0; y < preview.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(scale.source(y, frame.height)) *
                            static_cast<std::size_t>(frame.width);
    for (int x = 0; x < preview.width; ++x) {
      const std::uint8_t* px = &frame.bgra[(row + static_cast<std::size_t>(columns[static_cast<std::size_t>(x)])) * 4];
      out[0] = px[0];
      out[1] = px[1];
      out[2] = px[2];
      // Alpha is set rather than copied, so the preview is opaque whatever the frame carries
      // there.
      out[3] = 255;
      out += 4;
    }
  }
  return preview;
}

}  // namespace quillimar::scan
