/*
 * Builds synthetic photos by walking the output pixels and mapping them back into the code image,
 * so rotation and tilt leave no holes. photo_of works on grey doubles through shading, blur and
 * noise, in that order, and converts to BGRA at the end. photo_of_text encodes and renders its
 * text first, then hands the image to photo_of. enlarged is the undistorted route, copying pixels
 * at a whole-number scale.
 */
#include "support/code_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/qrcode/qrcode.h"

namespace quillimar::testing {

namespace {

// A xorshift step: the state must not be zero, because zero maps to itself and the noise would
// stop varying.
std::uint32_t next_random(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

scan::Frame photo_of(const scan::Frame& code_image, const PhotoLook& look) {
  scan::Frame out;
  out.width = look.width;
  out.height = look.height;
  out.bgra.resize(static_cast<std::size_t>(look.width) * static_cast<std::size_t>(look.height) * 4);
  std::vector<double> grey(static_cast<std::size_t>(look.width) * static_cast<std::size_t>(look.height));

  // Takes one image pixel as one module and the image as square: 29 pixels at 4.0 make a side of
  // 116 photo pixels.
  const double side = code_image.width * look.module_pixels;  // the code with its border, in pixels
  const double angle = look.rotation_degrees * std::numbers::pi / 180.0;
  const double cx = look.centre_x * look.width, cy = look.centre_y * look.height;
  const double c = std::cos(angle), s = std::sin(angle);
  auto code_value = [&](double u, double v) -> std::optional<double> {
    // u, v in code-image pixels; a wide light margin surrounds the drawn border.
    const double margin = 3;
    if (u < -margin || v < -margin || u >= code_image.width + margin || v >= code_image.height + margin)
      return std::nullopt;
    // floor, not a bare cast: -0.5 must become -1 and count as margin, while truncation would give
    // 0 and smear the first column outwards.
    const int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
    if (iu < 0 || iv < 0 || iu >= code_image.width || iv >= code_image.height) return look.paper;
    const auto px = code_image.bgra[(static_cast<std::size_t>(iv) * static_cast<std::size_t>(code_image.width) +
                                     static_cast<std::size_t>(iu)) * 4];
    // Reads the blue byte alone, which is enough for a black and white image, and swaps in the
    // look's own brightness.
    return px < 128 ? look.ink : look.paper;
  };
  for (int y = 0; y < look.height; ++y)
    for (int x = 0; x < look.width; ++x) {
      double value = 90 + 60.0 * x / look.width + 40.0 * y / look.height;  // shaded table
      // Supersample 2x2 so edges are soft like a lens.
      double sum = 0;
      int hits = 0;
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx) {
          const double px = x + 0.25 + 0.5 * sx - cx, py = y + 0.25 + 0.5 * sy - cy;
          double rx = c * px + s * py, ry = -s * px + c * py;  // into the code's frame
          // Tilt: a perspective in which the top of the code is further away.
          const double w = 1.0 + look.tilt * (ry / side);
          // Both coordinates are divided by the same w. With tilt 0.3, w is 0.85 half a side above
          // the centre, so rx grows and the code's edge is met sooner: the top comes out narrower.
          rx /= w;
          ry /= w;
          const double u = (rx / side + 0.5) * code_image.width, v = (ry / side + 0.5) * code_image.height;
          if (auto got = code_value(u, v)) {
            sum += *got;
            ++hits;
          }
        }
      // Samples that missed the code count as table: one hit of 30 on a table value of 110 gives
      // (30 + 3 * 110) / 4 = 90.
      if (hits > 0) value = (sum + value * (4 - hits)) / 4;
      grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(look.width) + static_cast<std::size_t>(x)] = value;
    }
  for (int pass = 0; pass < look.blur_radius; ++pass) {
    // A pass writes to a second buffer, since blurring in place would mix already blurred
    // neighbours into later pixels.
    std::vector<double> next(grey.size());
    for (int y = 0; y < look.height; ++y)
      for (int x = 0; x < look.width; ++x) {
        double sum = 0;
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Clamping repeats the border pixels, so the average is over nine values even in a
            // corner.
            const int xx = std::clamp(x + dx, 0, look.width - 1), yy = std::clamp(y + dy, 0, look.height - 1);
            sum += grey[static_cast<std::size_t>(yy) * static_cast<std::size_t>(look.width) + static_cast<std::size_t>(xx)];
            ++count;
          }
        next[static_cast<std::size_t>(y) * static_cast<std::size_t>(look.width) + static_cast<std::size_t>(x)] = sum / count;
      }
    grey = std::move(next);
  }
  // The + 1 gives seed 0 a nonzero starting state.
  std::uint32_t state = look.seed * 2654435761u + 1;
  for (std::size_t i = 0; i < grey.size(); ++i) {
    double value = grey[i];
    // A noise of 5 draws 0 to 10 and subtracts 5, giving -5 to 5.
    if (look.noise > 0)
      value += static_cast<double>(static_cast<int>(next_random(state) % static_cast<std::uint32_t>(2 * look.noise + 1)) - look.noise);
    // Clamped before the cast, because converting an out-of-range double to an 8-bit integer is
    // undefined.
    const auto v = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    // A slight colour cast, as cameras have.
    out.bgra[i * 4 + 0] = static_cast<std::uint8_t>(std::clamp(v * 0.95, 0.0, 255.0));
    out.bgra[i * 4 + 1] = v;
    out.bgra[i * 4 + 2] = static_cast<std::uint8_t>(std::clamp(v * 1.03, 0.0, 255.0));
    out.bgra[i * 4 + 3] = 255;
  }
  return out;
}

scan::Frame photo_of_text(std::string_view text, const PhotoLook& look) {
  const auto symbol = qrcode::encode(text);
  if (!symbol) throw std::invalid_argument("text does not fit a QR code");
  return photo_of(qrcode::render_image(*symbol), look);
}

scan::Frame enlarged(const scan::Frame& code_image, int scale, int margin_pixels) {
  scan::Frame out;
  out.width = code_image.width * scale + 2 * margin_pixels;
  out.height = code_image.height * scale + 2 * margin_pixels;
  // Filling with 255 makes the margin white and opaque in one go; the loop below then overwrites
  // just the code area.
  out.bgra.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 255);
  for (int y = 0; y < code_image.height * scale; ++y)
    for (int x = 0; x < code_image.width * scale; ++x) {
      // Integer division repeats source pixels: at scale 3, x of 0, 1 and 2 all read column 0.
      const auto* from = &code_image.bgra[(static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(code_image.width) +
                                           static_cast<std::size_t>(x / scale)) * 4];
      auto* to = &out.bgra[(static_cast<std::size_t>(y + margin_pixels) * static_cast<std::size_t>(out.width) +
                            static_cast<std::size_t>(x + margin_pixels)) * 4];
      std::copy(from, from + 4, to);
    }
  return out;
}

}  // namespace quillimar::testing
