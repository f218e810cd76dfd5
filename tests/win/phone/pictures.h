#pragma once
// With --pictures the test holds some moments of the run for a picture taken outside Wine,
// as the screenshot script takes the scenes' pictures: it prints "picture NAME LEFT TOP WIDTH
// HEIGHT" (the window on the screen, in pixels) and waits for a line on its input.
#include <chrono>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "win/os/windows.h"

namespace quillimar::testing {

inline bool pictures_wanted = false;

// Before a picture of a QR code: the link it must read as.
inline void expect_code_in_picture(std::string_view name, std::string_view link) {
  if (pictures_wanted) std::cout << "code " << name << ' ' << link << std::endl;
}

inline void hold_for_picture(std::string_view name, HWND window) {
  if (!pictures_wanted || window == nullptr) return;
  // Another process paints it: a moment for its last paint to reach the screen.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  RECT r{};
  GetWindowRect(window, &r);
  std::cout << "picture " << name << ' ' << r.left << ' ' << r.top << ' ' << r.right - r.left << ' '
            << r.bottom - r.top << std::endl;
  std::string next;
  std::getline(std::cin, next);
}

}  // namespace quillimar::testing
