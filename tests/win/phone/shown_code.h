#pragma once
// The QR code another process's window shows, read from the screen as a phone's camera
// would read it.
#include <optional>
#include <string>

#include "core/scan/reader.h"
#include "win/os/windows.h"

namespace quillimar::testing {

inline scan::Frame screen_pixels(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  scan::Frame frame{width, height, {}};
  const auto* bytes = static_cast<const std::uint8_t*>(bits);
  frame.bgra.assign(bytes, bytes + static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 3; i < frame.bgra.size(); i += 4) frame.bgra[i] = 255;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return frame;
}

inline std::optional<std::string> shown_code(HWND window) {
  if (window == nullptr || !IsWindowVisible(window)) return std::nullopt;
  return scan::read_code_from_frame(screen_pixels(window));
}

}  // namespace quillimar::testing
