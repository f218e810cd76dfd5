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

// The middle half across and down, where a phone held up to a camera usually is.
GreyImage middle_half(const GreyImage& image);

// Twice as large, interpolated, for codes of two or three pixels a module.
GreyImage doubled(const GreyImage& image);

// Light for dark: a phone in dark mode shows a light code on a dark screen.
GreyImage inverted(GreyImage image);

// Black and white by each pixel's own neighbourhood instead of one level for the whole
// picture, so a shadow, glare or a faint screen keep their code.
GreyImage local_threshold(const GreyImage& image);

}  // namespace quillimar::scan
