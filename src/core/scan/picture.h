#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/bytes.h"
#include "core/scan/frame.h"

namespace quillimar::scan {

// Pictures larger than this are refused rather than decoded into gigabytes.
inline constexpr std::uint64_t max_picture_pixels = 100'000'000;
inline constexpr std::uintmax_t max_picture_file_bytes = 256u * 1024 * 1024;

// Decodes a picture file's contents (PNG, JPEG, BMP, GIF; on Windows whatever the system's
// imaging codecs read). Transparent parts come out white. Nothing when it can't be read.
std::optional<Frame> decode_picture(ByteView file_bytes);

// Reads and decodes a picture file; nothing on any failure.
std::optional<Frame> load_picture(const std::filesystem::path& path);

// The frame as an uncompressed 32-bit BMP file (rows top to bottom).
Bytes bmp_file(const Frame& frame);

// Lays straight RGBA or BGRA pixels over white, in place.
void flatten_onto_white(Frame& frame);

}  // namespace quillimar::scan
