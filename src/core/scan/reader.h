#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/scan/frame.h"
#include "core/scan/grey_image.h"

namespace quillimar::scan {

// How the reader tells dark from light: by each pixel's neighbourhood, or one level.
enum class Threshold { local, fixed };

// More codes than a desk shows at once; the reader stops looking after these.
inline constexpr int symbols_per_picture = 8;

// The contents of the codes that decode in a grey image, in the reader's order, as the bytes
// they carry; codes seen in a mirror and light codes on dark count too.
std::vector<std::string> decode_symbols(const GreyImage& image, Threshold threshold);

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
