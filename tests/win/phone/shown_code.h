#pragma once
// The QR code another process's window shows, read from the screen as a phone's camera
// would read it.
#include <optional>
#include <string>

#include "core/scan/reader.h"
#include "dc_pixels.h"
#include "win/os/windows.h"

namespace quillimar::testing {

inline scan::Frame screen_pixels(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  HDC screen = GetDC(nullptr);
  scan::Frame frame = dc_pixels(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  return frame;
}

inline std::optional<std::string> shown_code(HWND window) {
  if (window == nullptr || !IsWindowVisible(window)) return std::nullopt;
  return scan::read_code_from_frame(screen_pixels(window));
}

}  // namespace quillimar::testing
