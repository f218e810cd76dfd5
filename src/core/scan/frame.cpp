/*
 * Copies a bitmap buffer row by row into a gapless frame, once its size and stride are known to
 * cover the picture.
 */
#include <algorithm>

#include "core/scan/frame.h"

namespace quillimar::scan {

std::optional<Frame> frame_from_bgra_rows(std::span<const std::uint8_t> buffer, int width, int height,
                                          std::size_t stride) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const auto rows = static_cast<std::size_t>(height);
  // Dividing back catches a row size that wrapped in a narrow size_t.
  if (stride < row_bytes || row_bytes / 4 != static_cast<std::size_t>(width)) return std::nullopt;
  // The last row needs only its own bytes, not a whole stride.
  if (buffer.size() < row_bytes || (rows - 1) > (buffer.size() - row_bytes) / stride) return std::nullopt;
  Frame frame;
  frame.width = width;
  frame.height = height;
  // This can't wrap: stride is at least row_bytes, so the product is no more than buffer.size().
  frame.bgra.resize(row_bytes * rows);
  for (std::size_t y = 0; y < rows; ++y)
    std::copy_n(buffer.data() + y * stride, row_bytes, frame.bgra.data() + y * row_bytes);
  return frame;
}

}  // namespace quillimar::scan
