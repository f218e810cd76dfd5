#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillimar::scan {

// An image in memory: BGRA, 8 bits per channel, rows top to bottom without gaps.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;  // width * height * 4 bytes

  bool valid() const {
    return width > 0 && height > 0 &&
           bgra.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

// A frame from a locked BGRA bitmap buffer whose rows are `stride` bytes apart (a system
// bitmap may pad its rows); nothing when the buffer is too small for the picture.
std::optional<Frame> frame_from_bgra_rows(std::span<const std::uint8_t> buffer, int width, int height,
                                          std::size_t stride);

}  // namespace quillimar::scan
