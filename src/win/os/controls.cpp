#include "win/os/controls.h"

#include <cwchar>
#include <vector>

#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "desktop/tray/reading_order.h"

namespace quillimar::win::os {

std::u16string window_units(HWND control) {
  std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1);
  const int n = GetWindowTextW(control, buffer.data(), static_cast<int>(buffer.size()));
  // The length asked for beforehand may exceed the real one, so the count actually copied sets the
  // end.
  return std::u16string(buffer.begin(), buffer.begin() + n);
}

std::string window_text(HWND control) { return text::utf8_from_utf16_lossy(window_units(control)); }

HWND create_control(HWND parent, const wchar_t* cls, DWORD style, int id, DWORD ex) {
  return CreateWindowExW(ex, cls, L"", style | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// Not every window system honours a control's right-to-left reading style: an embedding makes
// a right-to-left text read right to left wherever it is drawn.
void set_text(HWND control, std::string_view text) {
  if (!i18n::current_layout().right_to_left) return set_plain_text(control, text);
  set_plain_text(control, natural_reading(std::string(text)));
}

void set_plain_text(HWND control, std::string_view text) {
  // Setting an equal text again would repaint the control and, in an edit box, move the caret to
  // the start.
  if (window_text(control) != text) SetWindowTextW(control, wide(text).c_str());
}

void set_shown(HWND control, bool shown) {
  // The control's own style bit is read because IsWindowVisible also answers false while a parent
  // is hidden.
  const bool visible = GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE;
  if (visible != shown) ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

namespace {

constexpr const wchar_t* default_button_property = L"QuillimarDefaultButton";

bool is_push_button(HWND control) {
  wchar_t cls[16] = {};
  GetClassNameW(control, cls, 16);
  if (_wcsicmp(cls, L"Button") != 0) return false;
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  // The type bits leave out check boxes and radio buttons, which share the Button class.
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

}  // namespace

void set_default_button(HWND panel, int id) {
  SetPropW(panel, default_button_property, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(id)));
}

LRESULT enter_button(HWND panel) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(panel, focus) && is_push_button(focus))
    return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
  // A missing property reads as zero, so a button with id 0 cannot be a default.
  const auto id = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(panel, default_button_property)));
  return id == 0 ? 0 : MAKELRESULT(id, DC_HASDEFID);
}

void forget_default_button(HWND panel) { RemovePropW(panel, default_button_property); }

int ControlMeasurer::wrapped_text_height(int id, int width_px) {
  RECT r{0, 0, width_px, 0};
  measure(id, r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  return r.bottom - r.top;
}

int ControlMeasurer::one_line_width(int id) {
  RECT r{0, 0, 0, 0};
  measure(id, r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return r.right - r.left;
}

bool ControlMeasurer::visible(int id) {
  const auto found = controls_.find(id);
  return found != controls_.end() && (GetWindowLongW(found->second, GWL_STYLE) & WS_VISIBLE);
}

void ControlMeasurer::measure(int id, RECT& r, UINT flags) {
  // An unknown id throws here, whereas visible answers false for one.
  HWND control = controls_.at(id);
  wchar_t label[2048] = {};
  GetWindowTextW(control, label, 2048);
  // An empty label is measured as one letter, so it still takes up a line's height.
  if (label[0] == 0) wcscpy(label, L"X");
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  DrawTextW(dc, label, -1, &r, flags);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
}

// A moved control is drawn afresh: copying its old pixels along would show them wherever
// another control took its place.
void place_controls(const std::map<int, HWND>& controls, const WindowLayout& layout) {
  for (const auto& p : layout.placements) {
    HWND control = controls.at(p.id);
    RECT now{};
    GetWindowRect(control, &now);
    // GetWindowRect answers in screen coordinates, while the layout's are relative to the parent.
    // Passing both corners as two points lets a mirrored parent keep left and right in order.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&now), 2);
    const RECT wanted{p.rect.x, p.rect.y, p.rect.x + p.rect.width, p.rect.y + p.rect.height};
    if (EqualRect(&now, &wanted)) continue;
    SetWindowPos(control, nullptr, p.rect.x, p.rect.y, p.rect.width, p.rect.height,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOCOPYBITS);
    InvalidateRect(control, nullptr, TRUE);
  }
}

}  // namespace quillimar::win::os
