#pragma once
// The picture control: a BGRA image scaled into its client area (crisp or smooth), or a
// grey text in its place.
#include <string>

#include "core/scan/frame.h"
#include "win/os/windows.h"

namespace quillimar::win::os {

void register_picture_control(HINSTANCE instance);
HWND create_picture_control(HWND parent, int id);
void set_picture_image(HWND control, const scan::Frame& image, bool crisp);
void set_picture_text(HWND control, const std::wstring& text);

}  // namespace quillimar::win::os
