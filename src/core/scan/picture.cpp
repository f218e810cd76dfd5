#include <fstream>
#include <system_error>

#include "core/scan/picture.h"

namespace quillimar::scan {

std::optional<Frame> load_picture(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > max_picture_file_bytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return decode_picture(bytes);
}

void flatten_onto_white(Frame& frame) {
  for (std::size_t i = 0; i + 3 < frame.bgra.size(); i += 4) {
    const unsigned alpha = frame.bgra[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      frame.bgra[i + c] = static_cast<std::uint8_t>((frame.bgra[i + c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
    frame.bgra[i + 3] = 255;
  }
}

}  // namespace quillimar::scan
