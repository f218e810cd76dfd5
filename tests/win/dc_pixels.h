#pragma once
// What a device context shows in a rectangle, as an opaque frame: the pixels a camera or a
// person would see of a real window.
#include <cstdint>

#include "core/scan/frame.h"
#include "win/os/windows.h"

namespace quillimar::testing {

inline scan::Frame dc_pixels(HDC source, int x, int y, int width, int height) {
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
  scan::Frame frame{width, height, {}};
  const auto* bytes = static_cast<const std::uint8_t*>(bits);
  frame.bgra.assign(bytes, bytes + static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 3; i < frame.bgra.size(); i += 4) frame.bgra[i] = 255;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return frame;
}

}  // namespace quillimar::testing
