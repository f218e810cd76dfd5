/*
 * A child window class that shows either a picture or a centred text. The setters store the
 * content in a per-window record and invalidate the control; WM_PAINT later draws from that
 * record, preferring a valid image over text. The class must be registered before the first
 * control is created, and all calls belong on the thread that owns the windows.
 */
#include "win/os/picture_control.h"

#include <algorithm>
#include <climits>
#include <map>

#include "core/i18n/i18n.h"
#include "win/os/drawing.h"
#include "win/os/program.h"

namespace quillimar::win::os {

namespace {

// What one control shows. The font is borrowed from the WM_SETFONT sender and is not deleted here.
struct ImageRecord {
  scan::Frame image;
  bool crisp = false;
  std::wstring text;
  HFONT font = nullptr;
};

// One table per thread: a call from another thread would find a different, empty table.
std::map<HWND, ImageRecord>& records() {
  thread_local std::map<HWND, ImageRecord> table;
  return table;
}

constexpr COLORREF grey_text = RGB(92, 95, 99);

// Fits the image into the client area, keeps its proportions and centres it.
void paint_image(HDC dc, const RECT& client, const ImageRecord& record) {
  const scan::Frame& image = record.image;
  const int client_width = client.right - client.left, client_height = client.bottom - client.top;
  double scale = std::min(static_cast<double>(client_width) / image.width,
                          static_cast<double>(client_height) / image.height);
  // Crisp images grow by whole factors so that all their pixels stay equally large. A 33 by 33
  // image in 100 by 120 has scale 3.03, becomes 3, and is drawn 99 by 99 at left 0, top 10. The
  // factor is at least 1, so a larger image is cut off at the edges, not shrunk.
  if (record.crisp) scale = std::max(1.0, static_cast<double>(static_cast<long long>(scale)));
  const int width = static_cast<int>(std::min(image.width * scale, static_cast<double>(INT_MAX / 2)));
  const int height = static_cast<int>(std::min(image.height * scale, static_cast<double>(INT_MAX / 2)));
  const int left = (client_width - width) / 2, top = (client_height - height) / 2;
  HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
  // Only the strips around the image are filled. Filling the whole area first would make a live
  // picture flicker.
  const RECT margins[] = {{0, 0, client_width, top},
                          {0, top + height, client_width, client_height},
                          {0, top, left, top + height},
                          {left + width, top, client_width, top + height}};
  for (const RECT& r : margins)
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, window);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // COLORONCOLOR keeps hard pixel edges, while HALFTONE averages pixels for a smooth photo.
  SetStretchBltMode(dc, record.crisp ? COLORONCOLOR : HALFTONE);
  // Windows asks for the brush origin to be set again after choosing HALFTONE.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, left, top, width, height, 0, 0, image.width, image.height, image.bgra.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}

void paint_text(HWND control, HDC dc, RECT client, const ImageRecord& record) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (record.text.empty()) return;
  // A sixth of an inch on each side: 16 pixels at 96 DPI, 24 at 144.
  const int inset = window_dpi(control) / 6;
  HGDIOBJ old = SelectObject(dc, record.font != nullptr ? record.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, grey_text);
  UINT flags = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
  if (i18n::current_layout().right_to_left) flags |= DT_RTLREADING;
  RECT measure{client.left + inset, 0, client.right - inset, 0};
  // Draws nothing; it only extends the rectangle's bottom to the height of the wrapped text,
  // needed because DT_VCENTER works for single lines only.
  DrawTextW(dc, record.text.c_str(), -1, &measure, flags | DT_CALCRECT);
  const int text_height = measure.bottom - measure.top, height = client.bottom - client.top;
  // Text 40 high in a client 100 high runs from 30 to 72; the last 2 pixels are spare room.
  RECT target{client.left + inset, (height - text_height) / 2, client.right - inset, (height + text_height) / 2 + 2};
  DrawTextW(dc, record.text.c_str(), -1, &target, flags);
  // The font must not stay selected, as its owner may delete it later.
  SelectObject(dc, old);
}

LRESULT CALLBACK picture_procedure(HWND control, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(control, &paint);
      RECT client;
      GetClientRect(control, &client);
      const auto found = records().find(control);
      // A window without a record paints nothing, yet BeginPaint and EndPaint still run, or
      // Windows would keep sending WM_PAINT.
      if (found != records().end()) {
        const ImageRecord& record = found->second;
        if (record.image.valid()) {
          paint_image(dc, client, record);
        } else {
          paint_text(control, dc, client, record);
        }
      }
      EndPaint(control, &paint);
      return 0;
    }
    // Claims the background is erased, since painting covers the whole area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      records()[control].font = reinterpret_cast<HFONT>(w);
      // The low word of the message's second parameter says whether to redraw at once.
      if (LOWORD(l)) InvalidateRect(control, nullptr, FALSE);
      return 0;
    // The last message a window gets. Erasing the record frees its image and keeps a later window
    // with the same handle value from inheriting it.
    case WM_NCDESTROY: records().erase(control); break;
    default: break;
  }
  return DefWindowProcW(control, message, w, l);
}

}  // namespace

void register_picture_control(HINSTANCE instance) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = picture_procedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.lpszClassName = image_class;
  RegisterClassExW(&cls);
}

// The 10 by 10 size is a placeholder until the parent lays it out. Returns null if creation fails,
// and the setters accept that null.
HWND create_picture_control(HWND parent, int id) {
  HWND control = CreateWindowExW(0, image_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) return nullptr;
  // The code and the camera picture are never mirrored.
  SetWindowLongW(control, GWL_EXSTYLE, GetWindowLongW(control, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
  // Starts from an empty record, so a font has to be set after this call.
  records()[control] = {};
  return control;
}

void set_picture_image(HWND control, const scan::Frame& image, bool crisp) {
  // An invalid frame is ignored, and the control keeps showing what it had.
  if (control == nullptr || !image.valid()) return;
  ImageRecord& record = records()[control];
  record.image = image;
  record.crisp = crisp;
  InvalidateRect(control, nullptr, FALSE);
}

void set_picture_text(HWND control, const std::wstring& text) {
  if (control == nullptr) return;
  ImageRecord& record = records()[control];
  // Clears the image first, because painting would otherwise prefer it to the new text.
  record.image = {};
  record.text = text;
  InvalidateRect(control, nullptr, FALSE);
}

}  // namespace quillimar::win::os
