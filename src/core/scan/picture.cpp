/*
 * Loads picture files within a size limit and hands their bytes to decode_picture, writes a frame
 * out as a BMP file, and removes transparency from pixels in place.
 */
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
  // A file that shrank after its size was taken gives a short read and is refused.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return decode_picture(bytes);
}

Bytes bmp_file(const Frame& frame) {
  Bytes out;
  // BMP fields are little-endian, so bytes are written low first whatever the machine's own order.
  auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const auto pixels = static_cast<std::uint32_t>(frame.bgra.size());
  out.push_back('B');
  out.push_back('M');
  // The file header takes 14 bytes and the info header 40, so the pixels start at offset 54.
  put32(14 + 40 + pixels);
  put32(0);
  put32(14 + 40);
  put32(40);
  put32(static_cast<std::uint32_t>(frame.width));
  put32(static_cast<std::uint32_t>(-frame.height));  // negative: rows top to bottom
  put16(1);
  put16(32);
  put32(0);  // uncompressed
  put32(pixels);
  put32(2835);  // 72 dpi
  put32(2835);
  put32(0);
  put32(0);
  out.insert(out.end(), frame.bgra.begin(), frame.bgra.end());
  return out;
}

void flatten_onto_white(Frame& frame) {
  // Only the fourth byte is treated as alpha, so RGBA and BGRA work alike. Adding 127 rounds to
  // nearest: black at alpha 128 becomes 127.
  for (std::size_t i = 0; i + 3 < frame.bgra.size(); i += 4) {
    const unsigned alpha = frame.bgra[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      frame.bgra[i + c] = static_cast<std::uint8_t>((frame.bgra[i + c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
    frame.bgra[i + 3] = 255;
  }
}

}  // namespace quillimar::scan
