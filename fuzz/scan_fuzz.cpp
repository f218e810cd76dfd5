// Pictures, grey frames and damaged codes into the reader: nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/qrcode/qrcode.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"

using namespace quillimar;

namespace {

// Input bytes repeat until the frame is full: with three of them, frame byte 4 takes data[1]. An
// empty input gives all zeros, which also avoids a remainder by zero.
scan::Frame frame_from(const std::uint8_t* data, std::size_t size, int width, int height) {
  scan::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.bgra.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < frame.bgra.size(); ++i) frame.bgra[i] = size == 0 ? 0 : data[i % size];
  return frame;
}

// A drawn code with modules flipped where the input says, two pixels per module.
scan::Frame damaged_code(const std::uint8_t* data, std::size_t size) {
  // The symbol is encoded once and kept between runs, while the image is drawn anew each time, so
  // flips don't pile up.
  static const auto symbol = qrcode::encode("https://quillimar.example/qr#v=1&s=DIRECT-XY-Quillimar&p=abcdefgh&port=47575&k=00112233445566778899aabbccddeeff&n=&pc=1");
  auto image = qrcode::render_image(*symbol);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    // Two bytes, high one first, pick the pixel: 0x01 0x02 means 258, wrapped to the number of
    // pixels.
    const std::size_t pixel = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % (image.bgra.size() / 4);
    // Only the three colour bytes flip and alpha stays; picking the same pixel twice restores it.
    for (int c = 0; c < 3; ++c) image.bgra[pixel * 4 + static_cast<std::size_t>(c)] ^= 0xFF;
  }
  scan::Frame big;
  big.width = big.height = image.width * 2;
  big.bgra.resize(static_cast<std::size_t>(big.width) * static_cast<std::size_t>(big.height) * 4);
  // Halving both coordinates copies each pixel into a 2 by 2 block: (5, 3) in the big frame comes
  // from (2, 1).
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x)
      std::memcpy(&big.bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(big.width) + static_cast<std::size_t>(x)) * 4],
                  &image.bgra[(static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x / 2)) * 4], 4);
  return big;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t kind = data[0] % 3;
  ++data;
  --size;
  if (kind == 0) {
    // A picture file.
    if (auto frame = scan::decode_picture(ByteView(data, size))) {
      // At four bytes a pixel this is 16,777,216 pixels; a larger picture is decoded but goes no
      // further.
      if (frame->bgra.size() <= 64u * 1024 * 1024) {
        (void)scan::read_code_from_frame(*frame);
        (void)scan::make_preview(*frame);
      }
    }
  } else if (kind == 1) {
    // A frame of any shape up to 1700 x 1000, its pixels tiled from the input.
    if (size < 4) return 0;
    // The remainder runs from 0 to 1699, so adding 1 rules out a zero width: bytes 0x06 0xA4 make
    // 1700, which wraps to 0 and gives width 1.
    const int width = 1 + (data[0] << 8 | data[1]) % 1700;
    const int height = 1 + (data[2] << 8 | data[3]) % 1000;
    const auto frame = frame_from(data + 4, size - 4, width, height);
    (void)scan::read_code_from_frame(frame);
    (void)scan::make_preview(frame);
  } else {
    (void)scan::read_code_from_frame(damaged_code(data, size));
  }
  return 0;
}
