#include "win/os/screen_panel.h"

#include <string_view>
#include <vector>

#include "core/i18n/i18n.h"
#include "win/os/controls.h"
#include "win/os/picture_control.h"
#include "win/os/program.h"
#include "desktop/tray/reading_order.h"
#include "desktop/screens/screen_layouts.h"
#include "desktop/screens/settings_screen.h"

namespace quillimar::win::os {

namespace {

namespace sid = settings_ids;

constexpr int visible_languages = 10;

// A third of the DPI: 32 pixels at 96 DPI, 48 at 144.
int language_item_height(int dpi) { return dpi / 3; }
// In characters. EM_LIMITTEXT holds back typing and pasting, not text the program sets itself.
constexpr int code_box_limit = 80;

std::pair<const wchar_t*, DWORD> class_and_style(ControlKind kind) {
  switch (kind) {
    case ControlKind::text: break;
    case ControlKind::centred_text: return {L"STATIC", wrapping_text | SS_CENTER};
    case ControlKind::path_text: return {L"STATIC", path_line};
    case ControlKind::edit: return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL};
    case ControlKind::code_box: return {L"EDIT", WS_TABSTOP | ES_CENTER | ES_UPPERCASE | ES_AUTOHSCROLL};
    case ControlKind::message_text:
      return {L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL};
    case ControlKind::button: return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE};
    case ControlKind::default_button: return {L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON | BS_MULTILINE};
    case ControlKind::checkbox: return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE};
    case ControlKind::language_list:
      // CBS_HASSTRINGS makes the owner-drawn list keep its own copies of the strings, which
      // fill_list relies on because it passes temporary ones. Without a sorting style, an item's
      // index is its place in the view's items.
      return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS};
    case ControlKind::picture: break;  // a control of our own
  }
  return {L"STATIC", wrapping_text};
}

bool is_edit_box(ControlKind kind) {
  return kind == ControlKind::edit || kind == ControlKind::code_box || kind == ControlKind::message_text;
}

// What the program says, as opposed to a path or what the person typed or received.
bool is_saying(ControlKind kind) { return !is_edit_box(kind) && kind != ControlKind::path_text; }

void fill_list(HWND list, const std::vector<std::string>& items) {
  for (const auto& item : items) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
  SendMessageW(list, CB_SETMINVISIBLE, visible_languages, 0);
}

// Boxes of the person's or the phone's own text read and lie in the text's direction: a link
// or a Latin name in a right-to-left interface reads left to right. A mirrored edit box reads
// right to left whatever its reading style says, so such a box is not mirrored; nor is the code
// box, as a code reads left to right in every language.
constexpr DWORD right_to_left_box = WS_EX_RTLREADING | WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT;

// In a left-to-right interface the answer is 0 for every kind. In a right-to-left one, labels and
// buttons get the reading order only, while an edit box is mirrored as well unless its text begins
// left to right.
DWORD reading_style(ControlKind kind, std::string_view text) {
  if (!i18n::current_layout().right_to_left || kind == ControlKind::code_box) return 0;
  if (!is_edit_box(kind)) return WS_EX_RTLREADING;
  return begins_left_to_right(text) ? 0 : WS_EX_RTLREADING | WS_EX_LAYOUTRTL;
}

void set_reading_style(HWND control, ControlKind kind, std::string_view text) {
  if (!is_edit_box(kind)) return;
  const LONG ex = GetWindowLongW(control, GWL_EXSTYLE);
  // All four direction bits are cleared before the wanted ones go in, so none is left over from an
  // earlier text. Other bits, such as the sunken edge, stay as they are.
  const LONG wanted = (ex & ~static_cast<LONG>(right_to_left_box)) | static_cast<LONG>(reading_style(kind, text));
  if (wanted == ex) return;
  SetWindowLongW(control, GWL_EXSTYLE, wanted);
  // Windows keeps using the old frame styles until SWP_FRAMECHANGED makes it work them out again.
  SetWindowPos(control, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

HWND make_control(HWND parent, const ScreenControl& c) {
  if (c.kind == ControlKind::picture) return create_picture_control(parent, c.id);
  const auto [cls, style] = class_and_style(c.kind);
  const DWORD ex = reading_style(c.kind, c.text) | (is_edit_box(c.kind) ? WS_EX_CLIENTEDGE : 0);
  HWND control = create_control(parent, cls, style, c.id, ex);
  // A child of a mirrored window is created mirrored too, whatever style was asked for, so edit
  // boxes are put right once they exist.
  set_reading_style(control, c.kind, c.text);
  if (c.kind == ControlKind::code_box) {
    SendMessageW(control, EM_LIMITTEXT, code_box_limit, 0);
    SendMessageW(control, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"XXXX-XXXX"));
  }
  if (c.kind == ControlKind::language_list) fill_list(control, c.items);
  return control;
}

// A picture shows the text in place of its image, and a language list ignores it because its items
// are set once in make_control. For an edit box the direction is settled before the new text goes
// in.
void change_text(HWND control, ControlKind kind, const std::string& text) {
  if (kind == ControlKind::picture) return set_picture_text(control, wide(text));
  if (kind == ControlKind::language_list) return;
  if (is_saying(kind)) return set_text(control, text);
  set_reading_style(control, kind, text);
  set_plain_text(control, text);
}

}  // namespace

ScreenPanel::ScreenPanel(HWND main, HINSTANCE instance, const ScreenView& view) : kind_(view.kind) {
  // The 10 by 10 size only lasts until lay_out. WS_EX_CONTROLPARENT lets Tab move into the
  // controls of this child window.
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, window_class, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, main,
                            nullptr, instance, nullptr);
  for (const auto& c : view.controls) {
    HWND control = make_control(window_, c);
    // A control that could not be made gets no entry, and apply then skips changes to it. handles_
    // and made_ are filled together, so an id found in the first can be looked up in the second
    // with at().
    if (control == nullptr) continue;
    handles_[c.id] = control;
    made_[c.id] = {c.kind, c.font};
    if (c.kind == ControlKind::picture) picture_ = control;
    if (c.kind == ControlKind::default_button) set_default_button(window_, c.id);
  }
  give_fonts();
  apply(whole(view.controls));
}

ScreenPanel::~ScreenPanel() {
  // This destroys the child controls too. fonts_ goes only after this body has run, so no control
  // outlives the fonts it was given.
  if (window_ != nullptr) DestroyWindow(window_);
}

HWND ScreenPanel::control(int id) const {
  const auto found = handles_.find(id);
  return found == handles_.end() ? nullptr : found->second;
}

// Only the fields a change carries are touched, and the rest of the control stays as it is.
// Setting a tick or a selection this way sends no WM_COMMAND back, so it does not look like a
// click.
void ScreenPanel::apply(const std::vector<ControlChange>& changes) {
  for (const auto& change : changes) {
    HWND control = this->control(change.id);
    if (control == nullptr) continue;
    const ControlKind kind = made_.at(change.id).kind;
    if (change.text) change_text(control, kind, *change.text);
    if (change.checked && kind == ControlKind::checkbox)
      SendMessageW(control, BM_SETCHECK, *change.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (change.selected && kind == ControlKind::language_list)
      SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(*change.selected), 0);
    if (change.enabled) EnableWindow(control, *change.enabled ? TRUE : FALSE);
    if (change.shown) set_shown(control, *change.shown);
  }
}

void ScreenPanel::give_fonts() {
  fonts_ = FontSet(window_dpi(window_));
  for (const auto& [id, control] : handles_) {
    HFONT font = fonts_.body;
    switch (made_.at(id).font) {
      case FontRole::body: break;
      case FontRole::semibold: font = fonts_.semibold; break;
      case FontRole::heading: font = fonts_.heading; break;
      case FontRole::small: font = fonts_.small; break;
      case FontRole::title: font = fonts_.title; break;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  // Windows asks for the item height only when the list is created, so it has to be set again for
  // every new DPI.
  if (HWND list = control(sid::language)) {
    const int height = language_item_height(fonts_.dpi);
    SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);  // the closed list
    SendMessageW(list, CB_SETITEMHEIGHT, 0, height);
  }
}

// Positions are worked out for the DPI of the moment, so after a DPI change give_fonts has to come
// first for the fonts to match them.
void ScreenPanel::lay_out(bool keep) {
  ControlMeasurer measurer(handles_);
  const WindowLayout layout = layout_screen(kind_, window_dpi(window_), measurer);
  place_controls(handles_, layout);
  size_and_place_window(window_, layout.client_width, layout.client_height, false, keep);
}

SettingsForm ScreenPanel::read_settings_form() const {
  const auto checked = [&](int id) { return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
  SettingsForm form;
  form.name = window_text(control(sid::name));
  form.start_at_login = checked(sid::start_at_login);
  form.open_folder = checked(sid::open_folder);
  form.fast = checked(sid::fast);
  form.auto_update = checked(sid::auto_update);
  const LRESULT selected = SendMessageW(control(sid::language), CB_GETCURSEL, 0, 0);
  // CB_ERR means nothing is selected, which is read as the first item.
  form.language_item = selected == CB_ERR ? 0 : static_cast<int>(selected);
  return form;
}

void measure_language_item(MEASUREITEMSTRUCT& item) {
  // The request comes while the list is being created and names no window, so the system DPI
  // stands in. give_fonts later sets the height for the window's own DPI.
  item.itemHeight = static_cast<UINT>(language_item_height(static_cast<int>(GetDpiForSystem())));
}

}  // namespace quillimar::win::os
