/*
 * Reads the text of a QR code from a frame by running quirc over a series of grey copies until one
 * gives valid UTF-8. The tries table pairs a source copy with a look, and Greys builds the copies
 * on demand and keeps them for further tries on the same frame. read_code_from_frame works through
 * the whole table, while CameraSearch::next makes at most two tries a frame and remembers its
 * place in turn_ between calls. make_preview is separate and makes a small mirrored picture for
 * display.
 */
#include "core/scan/reader.h"

#include <algorithm>
#include <array>
#include <memory>

#include "quirc.h"

namespace quillimar::scan {

namespace {

struct QuircDeleter {
  void operator()(quirc* q) const { quirc_destroy(q); }
};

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

// The order matches first_width, second_width and third_width. A width of 1280 gives 960, 1280 and
// 480, while a frame of 960 or less has only its own width.
std::vector<int> target_widths(int width) {
  if (width <= 960) return {width};
  return {960, std::min(width, 1600), 480};
}

GreyImage grey_for_width(const Frame& frame, int target_width) { return area_scaled(grey_of(frame), target_width); }

// Gives one entry for each symbol found, left empty where it was located but could not be decoded.
std::vector<std::optional<std::string>> decode_symbols(const GreyImage& image) {
  std::vector<std::optional<std::string>> texts;
  std::unique_ptr<quirc, QuircDeleter> reader(quirc_new());
  if (!reader || quirc_resize(reader.get(), image.width, image.height) < 0) return texts;
  // quirc_resize has set this buffer to width * height bytes, so image.pixels must hold exactly
  // that many. Detection runs in quirc_end, after the copy.
  std::uint8_t* buffer = quirc_begin(reader.get(), nullptr, nullptr);
  std::copy(image.pixels.begin(), image.pixels.end(), buffer);
  quirc_end(reader.get());
  // These structures take kilobytes, so they live on the heap and are reused for every symbol.
  auto code = std::make_unique<quirc_code>();
  auto data = std::make_unique<quirc_data>();
  const int count = quirc_count(reader.get());
  for (int i = 0; i < count; ++i) {
    quirc_extract(reader.get(), i, code.get());
    quirc_decode_error_t error = quirc_decode(code.get(), data.get());
    // Only a data correction failure earns a second attempt; other errors go straight to an empty
    // entry.
    if (error == QUIRC_ERROR_DATA_ECC) {
      // The same symbol seen in a mirror.
      quirc_flip(code.get());
      error = quirc_decode(code.get(), data.get());
    }
    if (error != QUIRC_SUCCESS) {
      texts.emplace_back();
      continue;
    }
    // The length is passed explicitly because a payload may contain zero bytes.
    texts.emplace_back(std::string(reinterpret_cast<const char*>(data->payload),
                                   static_cast<std::size_t>(data->payload_len)));
  }
  return texts;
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

// Which grey copy a try looks at: one of the target widths, or the middle of the
// largest one enlarged for codes of few pixels a module.
enum class Source { first_width, second_width, third_width, middle_enlarged };
enum class Look { plain, inverted, threshold, inverted_threshold };

// The last flag matters only to CameraSearch::next; read_code_from_frame runs every try whose
// source exists.
struct Try {
  Source source;
  Look look;
  bool fits_a_camera_frame;
};

// Cheapest and most often right first, as measured on webcam-like pictures.
constexpr std::array tries = {
    Try{Source::first_width, Look::plain, true},
    Try{Source::first_width, Look::inverted, true},
    Try{Source::first_width, Look::threshold, true},
    Try{Source::first_width, Look::inverted_threshold, true},
    Try{Source::second_width, Look::plain, true},
    Try{Source::middle_enlarged, Look::plain, true},
    Try{Source::middle_enlarged, Look::threshold, true},
    Try{Source::middle_enlarged, Look::inverted_threshold, true},
    Try{Source::third_width, Look::threshold, true},
    // A thresholded large copy breaks a cluttered desk into many shapes: too slow for
    // the camera's frame, fine for a picture.
    Try{Source::second_width, Look::threshold, false},
    Try{Source::second_width, Look::inverted_threshold, false},
};

GreyImage looked_at(const GreyImage& grey, Look look) {
  switch (look) {
    case Look::plain: return grey;
    case Look::inverted: return inverted(grey);
    case Look::threshold: return local_threshold(grey);
    // Thresholding comes first, so flat areas, which it leaves light, turn dark in the result.
    case Look::inverted_threshold: return inverted(local_threshold(grey));
  }
  return grey;
}

// Passes over symbols that failed to decode or hold other bytes than UTF-8, so one unreadable code
// does not hide another in the same image.
std::optional<std::string> first_text(const GreyImage& image) {
  for (auto& text : decode_symbols(image))
    if (text && is_valid_utf8(*text)) return std::move(*text);
  return std::nullopt;
}

// The frame's grey copies, each made once and only when a try needs it.
class Greys {
 public:
  explicit Greys(const Frame& frame) : full_(grey_of(frame)), widths_(target_widths(frame.width)) {}

  // The enum value doubles as the index into widths_, so the width sources must stay first in
  // Source. A narrow frame has only first_width and middle_enlarged.
  bool has(Source source) const {
    return source == Source::middle_enlarged || static_cast<std::size_t>(source) < widths_.size();
  }
  std::optional<std::string> read(const Try& t) { return first_text(looked_at(copy(t.source), t.look)); }

 private:
  // The returned reference stays valid while other slots are filled, because copies_ is a fixed
  // array.
  const GreyImage& copy(Source source) {
    auto& slot = copies_[static_cast<std::size_t>(source)];
    if (slot) return *slot;
    // Calls itself once for a width copy, which fills its own slot too. A 1920 x 1080 frame gives
    // 1600 x 900, cut to 800 x 450 and doubled to 1600 x 900 again.
    if (source == Source::middle_enlarged)
      slot = doubled(middle_half(copy(widths_.size() > 1 ? Source::second_width : Source::first_width)));
    else
      slot = area_scaled(full_, widths_[static_cast<std::size_t>(source)]);
    return *slot;
  }

  GreyImage full_;
  std::vector<int> widths_;
  std::array<std::optional<GreyImage>, 4> copies_;
};

}  // namespace

std::optional<std::string> read_code_from_frame(const Frame& frame) {
  if (!frame.valid()) return std::nullopt;
  Greys greys(frame);
  for (const auto& t : tries)
    if (greys.has(t.source))
      if (auto text = greys.read(t)) return text;
  return std::nullopt;
}

std::optional<std::string> CameraSearch::next(const Frame& frame) {
  if (!frame.valid()) return std::nullopt;
  Greys greys(frame);
  // The first try runs on every frame, and a success here leaves turn_ where it was.
  if (auto text = greys.read(tries.front())) return text;
  for (std::size_t step = 1; step < tries.size(); ++step) {
    // With 11 tries this steps through 1 to 10 and from 10 back to 1, leaving out 0, which has
    // just been run.
    turn_ = 1 + turn_ % (tries.size() - 1);
    const auto& t = tries[turn_];
    // Unsuitable tries are skipped within the same frame, but the first suitable one ends the work
    // even if it finds nothing. On frames wider than 960, the eight suitable ones take turns over
    // eight frames.
    if (t.fits_a_camera_frame && greys.has(t.source)) return greys.read(t);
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
