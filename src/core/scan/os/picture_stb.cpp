#include <climits>
#include <cstdlib>

#include "core/scan/picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace quillimar::scan {

std::optional<Frame> decode_picture(ByteView file_bytes) {
  if (file_bytes.empty() || file_bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const auto length = static_cast<int>(file_bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(file_bytes.data(), length, &width, &height, &channels)) return std::nullopt;
  // Top-down bitmaps report a negative height here.
  width = std::abs(width);
  height = std::abs(height);
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_picture_pixels)
    return std::nullopt;
  stbi_uc* rgba = stbi_load_from_memory(file_bytes.data(), length, &width, &height, &channels, 4);
  if (rgba == nullptr) return std::nullopt;
  Frame frame;
  frame.width = width;
  frame.height = height;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  frame.bgra.assign(rgba, rgba + size);
  stbi_image_free(rgba);
  for (std::size_t i = 0; i < size; i += 4) std::swap(frame.bgra[i], frame.bgra[i + 2]);
  flatten_onto_white(frame);
  return frame;
}

}  // namespace quillimar::scan
