// The picture control in a real window: the QR code screen's code, drawn crisp, reads back
// as the same link from the screen's pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/qrcode/qrcode.h"
#include "core/scan/reader.h"
#include "dc_pixels.h"
#include "desktop/screens/connect_screens.h"
#include "win/os/program.h"

namespace quillimar::win::os {
namespace {

constexpr const char* link = "https://quillimar.example/qr#v=1&s=DIRECT-ab-Phone&p=secretpass&port=8080&k=0011";

// Dispatches this thread's messages in 50 rounds with a 10 ms pause after each, so at least half a
// second passes. Windows get their paint messages only through the thread that made them, so
// without this loop the control could still be blank when its pixels are copied.
void let_windows_paint() {
  MSG message;
  for (int i = 0; i < 50; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

// What the control shows on the screen, as a frame.
scan::Frame screen_pixels(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  HDC window_dc = GetDC(control);
  scan::Frame frame = testing::dc_pixels(window_dc, 0, 0, r.right, r.bottom);
  ReleaseDC(control, window_dc);
  return frame;
}

TEST(PictureControl, TheCodeIsDrawnCrispAndReadsBack) {
  set_up_windows(GetModuleHandleW(nullptr));
  WindowsToolkit& toolkit = *program().toolkit;
  toolkit.show_screen(
      {ScreenKind::qr_code, "QR", {control(connect_ids::picture, ControlKind::picture, FontRole::body, "Setting up…", true)}},
      true);
  const auto symbol = qrcode::encode(link);
  ASSERT_TRUE(symbol);
  toolkit.set_picture(qrcode::render_image(*symbol), true);
  let_windows_paint();

  HWND main = FindWindowW(window_class, L"QR");
  ASSERT_NE(main, nullptr);
  HWND panel = FindWindowExW(main, nullptr, window_class, nullptr);
  HWND picture = GetDlgItem(panel, connect_ids::picture);
  ASSERT_NE(picture, nullptr);
  const scan::Frame shown = screen_pixels(picture);
  EXPECT_EQ(scan::read_code_from_frame(shown), link);

  // Crisp: the code fills a whole-number multiple of its size, every pixel black or white.
  const int side = qrcode::render_image(*symbol).width;
  // Integer division gives the largest whole scale that fits: with a side of 57 in a 300 by 320
  // control, 300 / 57 is 5, so drawn is 285, left 7 and top 17.
  const int drawn = side * (std::min(shown.width, shown.height) / side);
  const int left = (shown.width - drawn) / 2, top = (shown.height - drawn) / 2;
  int grey = 0;
  for (int y = top; y < top + drawn; ++y)
    for (int x = left; x < left + drawn; ++x)
      for (int c = 0; c < 3; ++c) {
        const auto value = shown.bgra[(static_cast<std::size_t>(y) * shown.width + x) * 4 + c];
        // Counts colour channels strictly between 0 and 255, which smoothed scaling would leave
        // along the edges of the squares.
        grey += value != 0 && value != 255;
      }
  EXPECT_EQ(grey, 0);
  toolkit.destroy_main_window();
}

}  // namespace
}  // namespace quillimar::win::os
