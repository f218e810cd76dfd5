/*
 * Paints the owner-drawn language list and button, and supplies the fonts, colours, scaling and
 * window placement around them. Shapes are computed pixel by pixel into a Coverage picture with
 * soft edges and blended onto the target in one step, while text goes straight through GDI.
 * FontSet derives its sizes from the system's message font at one DPI and owns the handles.
 * Drawing code restores the font it found in the device context before returning.
 */
#include "win/os/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n/i18n.h"
#include "core/i18n/languages.h"
#include "core/text/utf16.h"

namespace quillimar::win::os {

namespace {

LOGFONTW message_font(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  // A zero height counts as failure, because FontSet multiplies this height for its other sizes.
  // The fallback is negative, which asks for character height without internal leading: 12 pixels
  // at 96 DPI.
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)) &&
      metrics.lfMessageFont.lfHeight != 0) {
    font = metrics.lfMessageFont;
  } else {
    font.lfHeight = -(dpi / 8);
    wcscpy(font.lfFaceName, L"Segoe UI");
  }
  const auto script = i18n::current_layout().script_font;
  if (!script.empty()) {
    const std::u16string face = text::utf16_from_utf8(script).value_or(u"");
    // The face name field holds 32 units, so at most 31 are copied and the last place is left for
    // the terminator.
    const std::size_t n = std::min<std::size_t>(face.size(), 31);
    std::copy_n(face.begin(), n, font.lfFaceName);
    font.lfFaceName[n] = 0;
  }
  font.lfQuality = CLEARTYPE_QUALITY;
  return font;
}

// The description is taken by value, so one base can serve several fonts.
HFONT make_font(LOGFONTW font, int weight, int height) {
  font.lfWeight = weight;
  font.lfHeight = height;
  return CreateFontIndirectW(&font);
}

// The control's id picks the colour: 2000 to 2999 is grey, 3000 to 3999 red and the rest nearly
// black. A new control's id therefore also decides how its text looks.
COLORREF text_colour(int id) {
  if (id >= 2000 && id < 3000) return RGB(92, 95, 99);
  if (id >= 3000 && id < 4000) return RGB(179, 39, 42);
  return RGB(27, 27, 27);
}

// A premultiplied 32-bit picture of a rectangle, blended over the target once.
class Coverage {
 public:
  // The pixels start as zero, which is fully transparent. Both sizes must be positive, and set
  // does not check its coordinates.
  Coverage(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}
  void set(int x, int y, COLORREF colour, double cover) {
    cover = std::clamp(cover, 0.0, 1.0);
    auto& p = pixels_[std::size_t(y) * width_ + x];
    const auto channel = [&](int c) { return static_cast<std::uint32_t>(c * cover + 0.5); };
    // AlphaBlend expects colours already multiplied by alpha, with blue in the lowest byte,
    // whereas a COLORREF has red there. White at half cover gives 128 in all four bytes.
    p = channel(GetBValue(colour)) | channel(GetGValue(colour)) << 8 | channel(GetRValue(colour)) << 16 |
        static_cast<std::uint32_t>(255 * cover + 0.5) << 24;
  }
  void blend(HDC target, int left, int top) const {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // A negative height puts the top row first, as in pixels_; a positive one would turn the
    // picture upside down.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
      std::copy(pixels_.begin(), pixels_.end(), static_cast<std::uint32_t*>(bits));
      HGDIOBJ old = SelectObject(dc, bitmap);
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(target, left, top, width_, height_, dc, 0, 0, width_, height_, blend);
      // A bitmap cannot be deleted while it is selected, so the old one goes back first.
      SelectObject(dc, old);
      DeleteObject(bitmap);
    }
    DeleteDC(dc);
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

void draw_rounded_rect(HDC dc, const RECT& r, double radius, COLORREF colour, bool outline, double stroke) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // Half the shorter side is the largest radius that fits; a square drawn with it becomes a disc.
  radius = std::min(radius, std::min(w, h) / 2.0);
  Coverage picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Signed distance from the pixel centre to the rounded rectangle's edge.
      const double qx = std::abs(x + 0.5 - w / 2.0) - (w / 2.0 - radius);
      const double qy = std::abs(y + 0.5 - h / 2.0) - (h / 2.0 - radius);
      const double d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
      // The distance is negative inside, and cover fades across one pixel around the edge. In a
      // filled 10 by 10 square with radius 2, the corner pixel has qx and qy of 1.5, a distance of
      // about 0.12 and a cover of about 0.38. An outline measures from the edge in both directions
      // instead.
      picture.set(x, y, colour, outline ? stroke / 2 + 0.5 - std::abs(d) : 0.5 - d);
    }
  picture.blend(dc, r.left, r.top);
}

void draw_globe(HDC dc, const RECT& r, COLORREF colour) {
  const int n = std::min(r.right - r.left, r.bottom - r.top);
  if (n < 1) return;
  // Here f is half the line width, never under half a pixel, and g is the circle's radius, drawn
  // in so that the line stays inside the picture. A size of 30 gives f = 1 and g = 13.75.
  const double f = std::max(n / 15.0, 1.0) / 2, g = n / 2.0 - f - 0.25, c = n / 2.0;
  const double a = 0.42 * g;  // the meridian's half-width and the chords' distance from the centre
  Coverage picture(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int hits = 0;
      // Each pixel is sampled at 36 points, and the share that hits a line becomes its cover. A
      // point on two crossing lines counts once, so crossings are no darker.
      for (int sy = 0; sy < 6; ++sy)
        for (int sx = 0; sx < 6; ++sx) {
          const double px = x + (sx + 0.5) / 6 - c, py = y + (sy + 0.5) / 6 - c;
          const double radius = std::hypot(px, py);
          const bool circle = std::abs(radius - g) <= f;
          const double e = std::hypot(px / a, py / g);
          // Dividing the ellipse equation's error by its gradient approximates the distance in
          // pixels, which keeps the meridian about as thick as the circle. The tiny lower bounds
          // prevent division by zero at the centre.
          const double gradient = std::hypot(px / (a * a), py / (g * g)) / std::max(e, 1e-9);
          const bool meridian = std::abs(e - 1) / std::max(gradient, 1e-9) <= f;
          const bool chords = radius <= g && (std::abs(py - a) <= f || std::abs(py + a) <= f);
          hits += circle || meridian || chords;
        }
      picture.set(x, y, colour, hits / 36.0);
    }
  picture.blend(dc, r.left, r.top);
}

// The white labels on the language list's discs, made once per pixel height.
class BadgeFonts {
 public:
  ~BadgeFonts() {
    for (const auto& [height, font] : fonts_) DeleteObject(font);
  }
  HFONT at(int height) {
    // A first request inserts a null entry, which the code below fills through this reference.
    HFONT& font = fonts_[height];
    if (font == nullptr) {
      LOGFONTW f{};
      f.lfHeight = -height;
      f.lfWeight = FW_BOLD;
      f.lfQuality = CLEARTYPE_QUALITY;
      wcscpy(f.lfFaceName, L"Segoe UI");
      font = CreateFontIndirectW(&f);
    }
    return font;
  }

 private:
  std::map<int, HFONT> fonts_;
};

void draw_badge(HDC dc, const RECT& square, const i18n::Language& row) {
  const int side = square.right - square.left;
  const std::uint32_t c = row.badge_colour;
  // The table keeps red in the high byte, the reverse of a COLORREF, so the channels are taken
  // apart and put together again.
  draw_rounded_rect(dc, square, side / 2.0, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), false, 0);
  // One cache per thread needs no lock, and its fonts are deleted when the thread ends.
  thread_local BadgeFonts fonts;
  const std::u16string label = text::utf16_from_utf8(row.badge).value_or(u"");
  // Labels of three or more units get a smaller font to fit the disc: on a side of 20 pixels, 6
  // instead of 8.
  HGDIOBJ old = SelectObject(dc, fonts.at(side * (label.size() < 3 ? 40 : 30) / 100));
  SetTextColor(dc, RGB(255, 255, 255));
  RECT r = square;
  DrawTextW(dc, reinterpret_cast<const wchar_t*>(label.c_str()), -1, &r,
            DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

// The rectangle as a right-to-left row puts it: mirrored inside the item.
RECT mirrored(const RECT& r, const RECT& item) {
  // The width is kept: in an item from 0 to 100, a rectangle from 10 to 30 moves to 70 to 90.
  return {item.left + item.right - r.right, r.top, item.left + item.right - r.left, r.bottom};
}

}  // namespace

void draw_language_item(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  // The closed list's own field keeps the plain window colours even when its item is selected.
  const bool selected = (item.itemState & ODS_SELECTED) && !(item.itemState & ODS_COMBOBOXEDIT);
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The row goes where the item shows: a mirrored closed list may clip part of its rectangle.
  RECT r = item.rcItem, shown{};
  // If the clip box cannot be read, the whole item rectangle stays in use; if nothing of the item
  // shows, drawing ends here.
  if (GetClipBox(dc, &shown) != ERROR && !IntersectRect(&r, &item.rcItem, &shown)) return;
  // A list without a selection asks for item -1, which gets its background and no row.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
  if (length == CB_ERR) return;
  std::vector<wchar_t> label(static_cast<std::size_t>(length) + 1);
  SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(label.data()));
  const COLORREF text_colour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);

  const int h = r.bottom - r.top;
  const int m = std::max(h / 8, 2), side = h - 2 * m;
  // A list drawn unmirrored in a right-to-left language lays its row out from the right.
  const bool right_to_left = i18n::current_layout().right_to_left;
  // A mirrored device context already flips what is drawn, so flipping here as well would undo it.
  const bool flip = right_to_left && !(GetLayout(dc) & LAYOUT_RTL);
  RECT badge{r.left + m + 2, r.top + m, r.left + m + 2 + side, r.top + m + side};
  // The text starts one row height after the badge's left edge, a gap of twice the margin. A 24
  // pixel row has a margin of 3, a badge of 18 and a gap of 6.
  RECT text{badge.left + h, r.top, r.right - m, r.bottom};
  if (flip) {
    badge = mirrored(badge, r);
    text = mirrored(text, r);
  }
  const auto table = i18n::languages();
  // Row 0 stands before the languages and gets the globe, so row 1 is table entry 0. A row beyond
  // the table shows its text without a badge.
  if (item.itemID == 0) {
    draw_globe(dc, badge, text_colour);
  } else if (item.itemID <= table.size()) {
    draw_badge(dc, badge, table[item.itemID - 1]);
  }
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  SetTextColor(dc, text_colour);
  SetBkMode(dc, TRANSPARENT);
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (right_to_left && item.itemID == 0) flags |= DT_RTLREADING;
  if (flip) flags |= DT_RIGHT;
  DrawTextW(dc, label.data(), -1, &text, flags);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

FontSet::FontSet(int for_dpi) : dpi(for_dpi) {
  const LOGFONTW base = message_font(dpi);
  // This height is normally negative, and the ratios keep its sign: -12 gives -18 for heading, -11
  // for small and -27 for title.
  const int h = base.lfHeight;
  body = make_font(base, 400, h);
  semibold = make_font(base, 600, h);
  heading = make_font(base, 600, h * 3 / 2);
  small = make_font(base, 400, h * 11 / 12);
  title = make_font(base, 700, h * 9 / 4);
}

FontSet& FontSet::operator=(FontSet&& other) noexcept {
  // Without this test, moving a set onto itself would delete its own fonts. The source is left
  // with null handles, so its destructor deletes nothing.
  if (this != &other) {
    release();
    body = std::exchange(other.body, nullptr);
    semibold = std::exchange(other.semibold, nullptr);
    heading = std::exchange(other.heading, nullptr);
    small = std::exchange(other.small, nullptr);
    title = std::exchange(other.title, nullptr);
    dpi = other.dpi;
  }
  return *this;
}

FontSet::~FontSet() { release(); }

void FontSet::release() {
  for (HFONT font : {body, semibold, heading, small, title})
    if (font != nullptr) DeleteObject(font);
  // Clearing the handles makes a second release harmless.
  body = semibold = heading = small = title = nullptr;
}

int window_dpi(HWND window) {
  const UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
  // GetDpiForWindow answers zero for an invalid window, and the system's DPI then takes its place.
  return static_cast<int>(dpi != 0 ? dpi : GetDpiForSystem());
}

// Fractions are dropped: 10 units at 144 DPI give 15 pixels, and 5 at 120 give 6.
int scale(int dip, int dpi) { return dip * dpi / 96; }

LRESULT static_colours(HDC dc, HWND control) {
  SetTextColor(dc, text_colour(GetDlgCtrlID(control)));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  // The returned brush belongs to the system and must not be deleted. It matches the text
  // background set above, so no box shows around the letters.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

void draw_language_button(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  const double s = std::max(window_dpi(item.hwndItem), 96) / 96.0;
  if (item.itemState & ODS_SELECTED) draw_rounded_rect(dc, r, 4 * s, GetSysColor(COLOR_BTNFACE), false, 0);
  // The outline follows the pressed fill so that it stays on top. Its width is a whole number of
  // pixels: 1 at 150 percent scaling, 2 at 200.
  draw_rounded_rect(dc, r, 4 * s, GetSysColor(COLOR_BTNSHADOW), true, std::max(1.0, std::floor(s)));
  const int height = r.bottom - r.top;
  // The globe takes 56 percent of the height and is centred: a 40 pixel button has a globe of 22
  // pixels, 9 from the top and 10 from the left.
  const int side = height * 56 / 100;
  const int globe_left = r.left + height / 4;
  const int globe_top = r.top + (height - side) / 2;
  draw_globe(dc, RECT{globe_left, globe_top, globe_left + side, globe_top + side}, GetSysColor(COLOR_WINDOWTEXT));

  wchar_t label[128] = {};
  GetWindowTextW(item.hwndItem, label, 128);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT text_rect{globe_left + side + height / 5, r.top, r.right - height / 4, r.bottom};
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (i18n::current_layout().right_to_left) flags |= DT_RTLREADING;
  DrawTextW(dc, label, -1, &text_rect, flags);
  SelectObject(dc, old);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

void size_and_place_window(HWND window, int width_dip, int height_dip, bool corner, bool keep) {
  const int dpi = window_dpi(window);
  int width = scale(width_dip, dpi), height = scale(height_dip, dpi);
  // For a child, the wanted size applies to the child itself, and the rest of the function fits
  // its top-level window around it. A top-level window already on screen keeps its place, whatever
  // the caller passed.
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
    window = GetAncestor(window, GA_ROOT);
    keep = keep || IsWindowVisible(window);
  }
  RECT outer{0, 0, width, height};
  // The sizes so far are for the client area; this adds the frame and caption, without a menu.
  AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), static_cast<UINT>(dpi));
  width = outer.right - outer.left;
  height = outer.bottom - outer.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  int left = 0, top = 0;
  if (keep) {
    // A minimized window's current rectangle is not where it will reappear, so the new size goes
    // into its restore position. The show command keeps it minimized and inactive.
    if (IsIconic(window)) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      GetWindowPlacement(window, &placement);
      placement.rcNormalPosition.right = placement.rcNormalPosition.left + width;
      placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + height;
      placement.showCmd = SW_SHOWMINNOACTIVE;
      SetWindowPlacement(window, &placement);
      return;
    }
    RECT now{};
    GetWindowRect(window, &now);
    // The window is pushed back inside the work area: with a right limit of 1920 and a width of
    // 800, a left of 1500 becomes 1120. The outer max wins for a window larger than the area, so
    // its top left corner stays in view.
    left = std::max<int>(work.left, std::min<int>(now.left, work.right - width));
    top = std::max<int>(work.top, std::min<int>(now.top, work.bottom - height));
  } else if (corner) {
    // The margin from the corner grows with the DPI: 16 pixels at 96.
    left = work.right - dpi / 6 - width;
    top = work.bottom - dpi / 6 - height;
  } else {
    left = work.left + (work.right - work.left - width) / 2;
    top = work.top + (work.bottom - work.top - height) / 2;
  }
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
}

}  // namespace quillimar::win::os
