#pragma once
#include <cstdint>
#include <vector>

#include "core/scan/frame.h"

namespace quillimar::scan {

// A grey copy of a frame, one byte per pixel.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Grey copy at full size, (77 R + 150 G + 29 B) >> 8.
GreyImage grey_of(const Frame& frame);

// Scaled down to `target_width` by averaging the source pixels each one covers, so fine
// modules blur into grey instead of vanishing between samples (never scaled up).
GreyImage area_scaled(const GreyImage& image, int target_width);

// The middle `percent` across and down, where a phone held up to a camera usually is.
GreyImage middle(const GreyImage& image, int percent);

// Twice as large, interpolated, for codes of two or three pixels a module.
GreyImage doubled(const GreyImage& image);

// Each pixel pushed away from the mean of its (2 radius + 1)² neighbourhood by `percent` of
// the difference: edges a camera blurred stand out again.
GreyImage sharpened(const GreyImage& image, int radius, int percent);

// The mean of each pixel's 3×3 neighbourhood: sensor noise is not sharpened with the code.
GreyImage smoothed(const GreyImage& image);

}  // namespace quillimar::scan
