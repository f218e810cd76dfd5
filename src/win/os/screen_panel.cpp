#include "win/os/screen_panel.h"

#include <vector>

#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "win/reading_order.h"
#include "win/settings_screen.h"

namespace quillimar::win::os {

namespace {

namespace sid = settings_ids;

constexpr DWORD wrapping_text = 0x2080;  // SS_NOPREFIX | SS_EDITCONTROL
constexpr DWORD path_line = 0x8080;      // SS_NOPREFIX | SS_PATHELLIPSIS
constexpr int visible_languages = 10;

std::wstring wide(std::string_view text) {
  const std::u16string units = text::utf16_from_utf8(text).value_or(u"");
  return std::wstring(units.begin(), units.end());
}

std::string window_text(HWND control) {
  std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1);
  const int n = GetWindowTextW(control, buffer.data(), static_cast<int>(buffer.size()));
  return text::utf8_from_utf16_lossy(std::u16string(buffer.begin(), buffer.begin() + n));
}

std::pair<const wchar_t*, DWORD> class_and_style(ControlKind kind) {
  switch (kind) {
    case ControlKind::text: return {L"STATIC", wrapping_text};
    case ControlKind::path_text: return {L"STATIC", path_line};
    case ControlKind::edit: return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL};
    case ControlKind::message_text:
      return {L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL};
    case ControlKind::button: return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE};
    case ControlKind::default_button: return {L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON | BS_MULTILINE};
    case ControlKind::checkbox: return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE};
    case ControlKind::language_list:
      return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS};
  }
  return {L"STATIC", wrapping_text};
}

bool has_client_edge(ControlKind kind) { return kind == ControlKind::edit || kind == ControlKind::message_text; }

// Boxes of the person's or the phone's own text read and lie in the text's direction: a link
// or a Latin name in a right-to-left interface reads left to right. A mirrored edit box reads
// right to left whatever its reading style says, so such a box is not mirrored.
constexpr DWORD right_to_left_box = WS_EX_RTLREADING | WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT;

DWORD reading_style(const ScreenControl& c) {
  if (!i18n::current_layout().right_to_left) return 0;
  if (!has_client_edge(c.kind)) return WS_EX_RTLREADING;
  return begins_left_to_right(c.text) ? 0 : WS_EX_RTLREADING | WS_EX_LAYOUTRTL;
}

void set_reading_style(HWND control, const ScreenControl& c) {
  if (!has_client_edge(c.kind)) return;
  const LONG ex = GetWindowLongW(control, GWL_EXSTYLE);
  const LONG wanted = (ex & ~static_cast<LONG>(right_to_left_box)) | static_cast<LONG>(reading_style(c));
  if (wanted == ex) return;
  SetWindowLongW(control, GWL_EXSTYLE, wanted);
  SetWindowPos(control, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void set_text(HWND control, const std::string& text) {
  if (window_text(control) != text) SetWindowTextW(control, wide(text).c_str());
}

void fill_list(HWND list, const ScreenControl& c) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const auto& item : c.items)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
  SendMessageW(list, CB_SETMINVISIBLE, visible_languages, 0);
}

}  // namespace

void build_screen_panel(ScreenPanel& panel, HWND main, HINSTANCE instance, const std::vector<ScreenControl>& controls) {
  panel.window = CreateWindowExW(WS_EX_CONTROLPARENT, L"QuillimarWindow", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10,
                                 10, main, nullptr, instance, nullptr);
  for (const auto& c : controls) {
    const auto [cls, style] = class_and_style(c.kind);
    const DWORD ex = reading_style(c) | (has_client_edge(c.kind) ? WS_EX_CLIENTEDGE : 0);
    panel.controls[c.id] = CreateWindowExW(ex, cls, L"", style | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, panel.window,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    set_reading_style(panel.controls[c.id], c);
    panel.fonts[c.id] = c.font;
    if (c.kind == ControlKind::language_list) fill_list(panel.controls[c.id], c);
  }
  give_screen_fonts(panel);
  apply_screen_controls(panel, controls);
}

void give_screen_fonts(ScreenPanel& panel) {
  panel.font_set = FontSet(window_dpi(panel.window));
  for (const auto& [id, control] : panel.controls) {
    HFONT font = panel.font_set.body;
    if (panel.fonts[id] == FontRole::semibold) font = panel.font_set.semibold;
    if (panel.fonts[id] == FontRole::small) font = panel.font_set.small;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void apply_screen_controls(ScreenPanel& panel, const std::vector<ScreenControl>& controls) {
  for (const auto& c : controls) {
    const auto found = panel.controls.find(c.id);
    if (found == panel.controls.end()) continue;
    HWND control = found->second;
    if (c.kind == ControlKind::language_list) {
      SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    } else {
      set_reading_style(control, c);
      set_text(control, c.text);
    }
    if (c.kind == ControlKind::checkbox)
      SendMessageW(control, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(control, c.enabled);
    const bool visible = GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE;
    if (visible != c.shown) ShowWindow(control, c.shown ? SW_SHOWNA : SW_HIDE);
  }
}

SettingsForm read_settings_form(const ScreenPanel& panel) {
  const auto control = [&](int id) {
    const auto found = panel.controls.find(id);
    return found == panel.controls.end() ? HWND{} : found->second;
  };
  const auto checked = [&](int id) { return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
  SettingsForm form;
  form.name = window_text(control(sid::name));
  form.start_at_login = checked(sid::start_at_login);
  form.open_folder = checked(sid::open_folder);
  form.fast = checked(sid::fast);
  form.auto_update = checked(sid::auto_update);
  const LRESULT selected = SendMessageW(control(sid::language), CB_GETCURSEL, 0, 0);
  form.language_item = selected == CB_ERR ? 0 : static_cast<int>(selected);
  return form;
}

void measure_language_item(MEASUREITEMSTRUCT& item) {
  item.itemHeight = static_cast<UINT>(scale(28, static_cast<int>(GetDpiForSystem())));
}

void draw_language_item(const DRAWITEMSTRUCT& item) {
  const bool selected = item.itemState & ODS_SELECTED;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID == static_cast<UINT>(-1)) return;
  const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
  if (length == CB_ERR) return;
  std::vector<wchar_t> label(static_cast<std::size_t>(length) + 1);
  SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(label.data()));
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(item.hDC, TRANSPARENT);
  RECT text = item.rcItem;
  const int pad = scale(8, window_dpi(item.hwndItem));
  text.left += pad;
  text.right -= pad;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (i18n::current_layout().right_to_left) flags |= DT_RTLREADING | DT_RIGHT;
  DrawTextW(item.hDC, label.data(), -1, &text, flags);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

}  // namespace quillimar::win::os
