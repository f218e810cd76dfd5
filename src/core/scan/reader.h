#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/scan/frame.h"

namespace quillimar::scan {

// A grey copy of a frame, one byte per pixel.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The widths a frame is searched at, in order.
std::vector<int> target_widths(int width);

// Nearest-neighbour grey copy scaled down to `target_width` (never up).
GreyImage grey_for_width(const Frame& frame, int target_width);

// Texts of the codes found in a grey image, in the reader's order; a symbol that does not
// decode gives nothing in its place.
std::vector<std::optional<std::string>> decode_symbols(const GreyImage& image);

bool is_valid_utf8(std::string_view text);

// The text of the first QR code found whose content is valid UTF-8, or nothing.
std::optional<std::string> read_code_from_frame(const Frame& frame);

// At most 640 pixels wide, mirrored left to right, opaque.
Frame make_preview(const Frame& frame);

}  // namespace quillimar::scan
