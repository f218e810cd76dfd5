#include "core/scan/grey_image.h"

#include <algorithm>

namespace quillimar::scan {

namespace {

// Widens before multiplying, so the product is not limited to the range of int.
std::size_t area(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

// Which source pixels an output pixel covers along one axis, with weights in 1/256 of
// the output pixel, for scaling `source` pixels into `target`.
struct Span {
  int first = 0;
  std::vector<std::uint16_t> weights;
};

// Shrinking 3 pixels to 2 gives the first output source pixels 0 and 1 with weights 170 and 86,
// and the second output pixels 1 and 2 with weights 85 and 171. The middle pixel is shared between
// both.
std::vector<Span> spans(int source, int target) {
  std::vector<Span> out(static_cast<std::size_t>(target));
  for (int i = 0; i < target; ++i) {
    // Edges in source pixels times `target`, to stay in integers.
    const std::int64_t begin = static_cast<std::int64_t>(i) * source, end = begin + source;
    auto& span = out[static_cast<std::size_t>(i)];
    span.first = static_cast<int>(begin / target);
    // Weights from the running coverage, so they add up to exactly 256.
    std::int64_t covered = 0;
    for (std::int64_t p = span.first; p * target < end && p < source; ++p) {
      const std::int64_t before = covered * 256 / source;
      covered += std::min(end, (p + 1) * target) - std::max(begin, p * target);
      span.weights.push_back(static_cast<std::uint16_t>(covered * 256 / source - before));
    }
  }
  return out;
}

}  // namespace

GreyImage grey_of(const Frame& frame) {
  GreyImage grey{frame.width, frame.height, std::vector<std::uint8_t>(area(frame.width, frame.height))};
  const std::uint8_t* px = frame.bgra.data();
  // The bytes lie in the order B, G, R, A. The weights add up to 256, so white gives 255 * 256 >>
  // 8 = 255 and no sum exceeds a byte.
  for (auto& out : grey.pixels) {
    out = static_cast<std::uint8_t>((77u * px[2] + 150u * px[1] + 29u * px[0]) >> 8);
    px += 4;
  }
  return grey;
}

GreyImage area_scaled(const GreyImage& image, int target_width) {
  if (target_width <= 0 || image.width <= target_width) return image;
  // Keeps the proportions, rounding down: 1920 x 1080 at width 960 becomes 540 high. The lower
  // limit of 1 keeps a very flat strip from vanishing.
  const int target_height = std::max(1, static_cast<int>(static_cast<std::int64_t>(image.height) * target_width / image.width));
  const auto columns = spans(image.width, target_width);
  const auto rows = spans(image.height, target_height);
  // Rows first into 1/256 units, then columns.
  std::vector<std::uint32_t> narrow(area(target_width, image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* in = &image.pixels[area(image.width, y)];
    std::uint32_t* out = &narrow[area(target_width, y)];
    for (int x = 0; x < target_width; ++x) {
      const auto& span = columns[static_cast<std::size_t>(x)];
      // Reaches at most 255 * 256 here and 255 * 65536 after the second pass, both well within 32
      // bits.
      std::uint32_t sum = 0;
      for (std::size_t k = 0; k < span.weights.size(); ++k) sum += span.weights[k] * in[span.first + static_cast<int>(k)];
      out[x] = sum;
    }
  }
  GreyImage scaled{target_width, target_height, std::vector<std::uint8_t>(area(target_width, target_height))};
  for (int y = 0; y < target_height; ++y) {
    const auto& span = rows[static_cast<std::size_t>(y)];
    std::uint8_t* out = &scaled.pixels[area(target_width, y)];
    for (int x = 0; x < target_width; ++x) {
      std::uint32_t sum = 0;
      for (std::size_t k = 0; k < span.weights.size(); ++k)
        sum += span.weights[k] * narrow[area(target_width, span.first + static_cast<int>(k)) + static_cast<std::size_t>(x)];
      // Both passes scaled by 256, so the shift is 16, and adding half of 65536 rounds to nearest.
      out[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (sum + 32768) >> 16));
    }
  }
  return scaled;
}

GreyImage middle(const GreyImage& image, int percent) {
  GreyImage middle{std::max(1, image.width * percent / 100), std::max(1, image.height * percent / 100), {}};
  middle.pixels.resize(area(middle.width, middle.height));
  const int left = (image.width - middle.width) / 2, top = (image.height - middle.height) / 2;
  for (int y = 0; y < middle.height; ++y)
    std::copy_n(&image.pixels[area(image.width, top + y) + static_cast<std::size_t>(left)], middle.width,
                &middle.pixels[area(middle.width, y)]);
  return middle;
}

GreyImage doubled(const GreyImage& image) {
  GreyImage big{image.width * 2, image.height * 2, {}};
  big.pixels.resize(area(big.width, big.height));
  // Coordinates past the right or bottom edge fall back to the last column or row, so edge pixels
  // are averaged with themselves.
  auto at = [&](int x, int y) -> unsigned {
    return image.pixels[area(image.width, std::min(y, image.height - 1)) + static_cast<std::size_t>(std::min(x, image.width - 1))];
  };
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Each source pixel becomes a 2 x 2 block: itself, the averages with its right and lower
      // neighbours, and the average of all four. The added 1 and 2 round halves up, so 10 and 13
      // give 12.
      const unsigned a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), d = at(x + 1, y + 1);
      std::uint8_t* out = &big.pixels[area(big.width, 2 * y) + static_cast<std::size_t>(2 * x)];
      out[0] = static_cast<std::uint8_t>(a);
      out[1] = static_cast<std::uint8_t>((a + b + 1) / 2);
      out[big.width] = static_cast<std::uint8_t>((a + c + 1) / 2);
      out[big.width + 1] = static_cast<std::uint8_t>((a + b + c + d + 2) / 4);
    }
  return big;
}

namespace {

// Mean of each pixel's (2 radius + 1)² neighbourhood, edges repeated: running column sums
// moved down a row at a time, then a running sum along each row.
GreyImage box_mean(const GreyImage& image, int radius) {
  const int w = image.width, h = image.height, side = 2 * radius + 1;
  auto row_of = [&](int y) { return &image.pixels[area(w, std::clamp(y, 0, h - 1))]; };
  std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0);
  for (int y = -radius; y <= radius; ++y) {
    const std::uint8_t* in = row_of(y);
    for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += in[x];
  }
  // The row's column sums with `radius` copies of its edges on both sides.
  std::vector<std::uint32_t> padded(static_cast<std::size_t>(w + 2 * radius));
  GreyImage mean{w, h, std::vector<std::uint8_t>(area(w, h))};
  // Dividing by side² as a multiplication, exact for these sums.
  const std::uint64_t reciprocal = ((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(side * side) - 1) / static_cast<std::uint64_t>(side * side);
  const std::uint64_t half = static_cast<std::uint64_t>(side * side) / 2;
  for (int y = 0; y < h; ++y) {
    std::fill_n(padded.begin(), radius, columns.front());
    std::copy(columns.begin(), columns.end(), padded.begin() + radius);
    std::fill_n(padded.end() - radius, radius, columns.back());
    std::uint32_t sum = 0;
    for (int k = 0; k < side; ++k) sum += padded[static_cast<std::size_t>(k)];
    std::uint8_t* out = &mean.pixels[area(w, y)];
    for (int x = 0; x < w; ++x) {
      out[x] = static_cast<std::uint8_t>(((sum + half) * reciprocal) >> 32);
      if (x + 1 < w) sum += padded[static_cast<std::size_t>(x + side)] - padded[static_cast<std::size_t>(x)];
    }
    const std::uint8_t* leaving = row_of(y - radius);
    const std::uint8_t* entering = row_of(y + radius + 1);
    for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += entering[x] - leaving[x];
  }
  return mean;
}

}  // namespace

GreyImage sharpened(const GreyImage& image, int radius, int percent) {
  GreyImage out = box_mean(image, radius);
  const int factor = percent * 256 / 100;
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const int p = image.pixels[i];
    out.pixels[i] = static_cast<std::uint8_t>(std::clamp(p + (((p - out.pixels[i]) * factor) >> 8), 0, 255));
  }
  return out;
}

GreyImage smoothed(const GreyImage& image) { return box_mean(image, 1); }

}  // namespace quillimar::scan
