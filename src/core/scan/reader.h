#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/scan/frame.h"
#include "core/scan/grey_image.h"

namespace quillimar::scan {

// The widths a frame is searched at, in order.
std::vector<int> target_widths(int width);

// Grey copy scaled down to `target_width` by area averaging (never up).
GreyImage grey_for_width(const Frame& frame, int target_width);

// Texts of the codes found in a grey image, in the reader's order; a symbol that does not
// decode gives nothing in its place.
std::vector<std::optional<std::string>> decode_symbols(const GreyImage& image);

bool is_valid_utf8(std::string_view text);

// The text of the first QR code found whose content is valid UTF-8, or nothing.
std::optional<std::string> read_code_from_frame(const Frame& frame);

// The camera's search over successive frames of one camera: each frame gets the cheapest
// try and, in turn, one of the costlier ones, so no frame's search takes long.
class CameraSearch {
 public:
  std::optional<std::string> next(const Frame& frame);

 private:
  std::size_t turn_ = 0;
};

// At most 640 pixels wide, mirrored left to right, opaque.
Frame make_preview(const Frame& frame);

}  // namespace quillimar::scan
