#pragma once
#include <cstdint>
#include <string_view>

#include "core/scan/frame.h"

namespace quillimar::testing {

// How a drawn code looks in a generated photo.
struct PhotoLook {
  int width = 640;
  int height = 480;
  double module_pixels = 4.0;  // size of one module in the photo
  double rotation_degrees = 0;
  double tilt = 0;             // perspective: how much narrower the far edge is (0 to 0.3)
  double centre_x = 0.5;       // where the code's centre sits, as a fraction of the photo
  double centre_y = 0.5;
  int blur_radius = 0;         // box blur passes of radius 1
  int noise = 0;               // +- grey levels of pixel noise
  std::uint8_t ink = 30;       // dark module brightness
  std::uint8_t paper = 225;    // light module brightness
  std::uint32_t seed = 1;
};

// A code image (render_image's form) placed into a photo-like frame: a shaded background,
// the code rotated, scaled and tilted, then blurred and noisy.
scan::Frame photo_of(const scan::Frame& code_image, const PhotoLook& look);

// Draws `text` as a QR code and photographs it.
scan::Frame photo_of_text(std::string_view text, const PhotoLook& look);

// A code image scaled by a whole number, with an extra light margin, as a frame.
scan::Frame enlarged(const scan::Frame& code_image, int scale, int margin_pixels = 0);


}  // namespace quillimar::testing
