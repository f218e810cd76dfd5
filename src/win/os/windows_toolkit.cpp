#include "win/os/windows_toolkit.h"

#include "app/settings/settings.h"
#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "desktop/ids.h"
#include "desktop/layout/layout.h"
#include "win/os/controls.h"
#include "win/os/picture_control.h"
#include "win/os/program.h"
#include "win/os/shell.h"
#include "desktop/screens/settings_screen.h"

namespace quillimar::win::os {

namespace {

// The shell knows the icon by this number together with the tray window's handle, so adding,
// changing and deleting it must use the same pair.
constexpr UINT tray_icon_id = 1;
constexpr const wchar_t* product = L"Quillimar\u2122";

// The size is in units, not bytes, and must be at least 1, or size - 1 wraps round. Longer text is
// cut to leave room for the terminator: a 200-unit tip in the 128-unit szTip keeps its first 127.
void copy_units(wchar_t* field, std::size_t size, const std::u16string& text) {
  const std::size_t n = std::min(text.size(), size - 1);
  for (std::size_t i = 0; i < n; ++i) field[i] = static_cast<wchar_t>(text[i]);
  field[n] = 0;
}

// Starts from a zeroed structure; the shell reads only the optional fields whose bits the caller
// then sets in uFlags.
NOTIFYICONDATAW icon_data(HWND tray) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray;
  data.uID = tray_icon_id;
  return data;
}

bool right_to_left() { return i18n::current_layout().right_to_left; }

// Home's and the progress window's controls; the program's icon is never mirrored.
HWND create_child(HWND parent, const wchar_t* cls, DWORD style, int id) {
  const bool picture = id == ids::app_icon;
  const DWORD ex = right_to_left() && !picture ? WS_EX_RTLREADING : 0;
  HWND control = os::create_control(parent, cls, style, id, ex);
  // A child inherits WS_EX_LAYOUTRTL from a mirrored parent, so leaving it out of the creation
  // flags is not enough: it has to be cleared on the finished control.
  if (picture && control != nullptr)
    SetWindowLongW(control, GWL_EXSTYLE, GetWindowLongW(control, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
  return control;
}

}  // namespace

// The toolkit owns the icons it loads and destroys them in its destructor; the tray window is only
// used here, not destroyed.
WindowsToolkit::WindowsToolkit(HINSTANCE instance, HWND tray) : instance_(instance), tray_(tray) {
  LoadIconMetric(instance, MAKEINTRESOURCEW(1), LIM_SMALL, &small_icon_);
  LoadIconMetric(instance, MAKEINTRESOURCEW(1), LIM_LARGE, &large_icon_);
}

// Windows go before icons, because they were handed these icon handles and would otherwise be left
// showing destroyed ones.
WindowsToolkit::~WindowsToolkit() {
  destroy_main_window();
  close_progress();
  for (HICON icon : {small_icon_, large_icon_, home_icon_})
    if (icon != nullptr) DestroyIcon(icon);
}

// The version can be set only once the icon exists, so NIM_SETVERSION follows NIM_ADD. Version 4
// changes how the callback message packs its event and position, and hides the standard tip unless
// NIF_SHOWTIP is given.
void WindowsToolkit::add_tray_icon(const std::u16string& tip) {
  NOTIFYICONDATAW data = icon_data(tray_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = wm_tray_icon;
  data.hIcon = small_icon_;
  copy_units(data.szTip, std::size(data.szTip), tip);
  Shell_NotifyIconW(NIM_ADD, &data);
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
}

void WindowsToolkit::set_tip(const std::u16string& tip) {
  NOTIFYICONDATAW data = icon_data(tray_);
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  copy_units(data.szTip, std::size(data.szTip), tip);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void WindowsToolkit::remove_tray_icon() {
  NOTIFYICONDATAW data = icon_data(tray_);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

// NIIF_USER takes the picture from hBalloonIcon, and NIIF_LARGE_ICON expects it in the large size,
// hence large_icon_. An empty body removes a balloon instead of showing one.
void WindowsToolkit::show_balloon(const Balloon& balloon) {
  NOTIFYICONDATAW data = icon_data(tray_);
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  data.hBalloonIcon = large_icon_;
  copy_units(data.szInfoTitle, std::size(data.szInfoTitle), balloon.title);
  copy_units(data.szInfo, std::size(data.szInfo), balloon.body);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

// With no callback, the timer arrives as WM_TIMER at the tray window. It repeats until killed, and
// setting an id that is already running replaces that timer.
void WindowsToolkit::set_timer(TimerId id, std::chrono::milliseconds after) {
  SetTimer(tray_, static_cast<UINT_PTR>(id), static_cast<UINT>(after.count()), nullptr);
}

// WM_QUIT goes to the calling thread's own queue, so this must run on the thread with the message
// loop.
void WindowsToolkit::end_message_loop() { PostQuitMessage(0); }

// The default layout affects only windows created after it is set; an open main window keeps its
// direction until it is destroyed and made anew. The 400 by 300 size is provisional: the window
// starts hidden and is laid out before it is shown.
HWND WindowsToolkit::create_top_level() {
  SetProcessDefaultLayout(right_to_left() ? LAYOUT_RTL : 0);  // the language may have changed
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, window_class, product,
                                WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance_, nullptr);
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large_icon_));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
  return window;
}

// Picks fonts for the window's current DPI. Callers lay the panel out afterwards, since new fonts
// change how much room the texts need.
void WindowsToolkit::give_fonts(Panel& panel, bool home) {
  panel.fonts = FontSet(window_dpi(panel.window));
  for (auto [id, control] : panel.controls) {
    HFONT font = panel.fonts.body;
    if (id == ids::title) font = home ? panel.fonts.heading : panel.fonts.semibold;
    if (id == ids::status_line) font = panel.fonts.semibold;
    if (home && id == ids::tray_note) font = panel.fonts.small;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void WindowsToolkit::set_home_icon() {
  if (home_icon_ != nullptr) DestroyIcon(home_icon_);
  // Half the DPI gives 48 pixels at 96 DPI and 72 at 144, the same apparent size on both.
  const int size = window_dpi(home_.window) / 2;
  home_icon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
  SendMessageW(home_.controls.at(ids::app_icon), STM_SETICON, reinterpret_cast<WPARAM>(home_icon_), 0);
}

// Each id must be one the panel was built with: at() throws for an unknown one, after the earlier
// controls have already been changed.
void WindowsToolkit::apply(Panel& panel, const std::vector<ControlView>& controls) {
  for (const auto& c : controls) {
    HWND control = panel.controls.at(c.id);
    if (c.id != ids::app_icon) set_text(control, c.text);
    set_shown(control, c.shown);
  }
}

void WindowsToolkit::show_home(const std::vector<ControlView>& controls, bool activate) {
  // Read before destroy_panels, because the control holding the focus disappears with the old
  // panel.
  const bool keys_here = main_ != nullptr && GetActiveWindow() == main_;
  destroy_panels();
  if (main_ == nullptr) main_ = create_top_level();
  // The panel is created hidden and 10 by 10; lay_out_home gives it its real size before it is
  // shown.
  home_.window = CreateWindowExW(WS_EX_CONTROLPARENT, window_class, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10,
                                 main_, nullptr, instance_, nullptr);
  for (const auto& c : controls) {
    // An id not named in the branches below becomes an ordinary push button, so a new line of text
    // has to be added to the STATIC branch.
    const wchar_t* cls = L"BUTTON";
    DWORD style = WS_TABSTOP | BS_MULTILINE;
    if (c.id == ids::app_icon) {
      cls = L"STATIC";
      style = SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL;
    } else if (c.id == ids::title || c.id == ids::tagline || c.id == ids::status_line || c.id == ids::how_text ||
               c.id == ids::queue_text || c.id == ids::tray_note) {
      cls = L"STATIC";
      style = wrapping_text;
    } else if (c.id == ids::show_code) {
      style |= BS_DEFPUSHBUTTON;
    } else if (c.id == ids::language_button) {
      // Replaces the style instead of adding to it, since BS_OWNERDRAW must not be combined with
      // other button styles.
      style = WS_TABSTOP | BS_OWNERDRAW;
    }
    home_.controls[c.id] = create_child(home_.window, cls, style, c.id);
  }
  set_default_button(home_.window, ids::show_code);
  give_fonts(home_, true);
  set_home_icon();
  apply(home_, controls);
  lay_out_home(false);
  SetWindowTextW(main_, product);
  // SW_SHOWNA reveals the panel without activating anything; whether the main window comes forward
  // is left to show_main_window.
  ShowWindow(home_.window, SW_SHOWNA);
  show_main_window(activate, keys_here);
}

void WindowsToolkit::lay_out_home(bool keep) {
  ControlMeasurer measurer(home_.controls);
  const WindowLayout layout = layout_home(window_dpi(home_.window), measurer);
  place_controls(home_.controls, layout);
  size_and_place_window(home_.window, layout.client_width, layout.client_height, false, keep);
}

// A relayout is needed when a text or a control's visibility changes the room required; without it
// the controls keep their places.
void WindowsToolkit::update_home(const std::vector<ControlView>& controls, bool relayout) {
  if (home_.window == nullptr) return;
  apply(home_, controls);
  if (relayout) lay_out_home(true);
}

// A minimised window is restored first, and SW_SHOW then covers a hidden one. The focus is set
// last, once the window is visible and has asked for the foreground.
void WindowsToolkit::bring_main_window_to_front() {
  if (main_ == nullptr) return;
  if (IsIconic(main_)) ShowWindow(main_, SW_RESTORE);
  ShowWindow(main_, SW_SHOW);
  SetForegroundWindow(main_);
  focus_first_control();
}

void WindowsToolkit::focus_first_control() {
  if (HWND first = GetNextDlgTabItem(shown_panel(), nullptr, FALSE)) SetFocus(first);
}

// The focus went with the panel it was on: the new one takes it, so the keys go on working.
void WindowsToolkit::show_main_window(bool activate, bool keys_here) {
  // With neither flag set, a hidden window appears without taking the keyboard from the program in
  // use, and a visible one is left alone; a minimised window counts as visible and stays
  // minimised.
  if (activate) {
    bring_main_window_to_front();
  } else if (keys_here) {
    focus_first_control();
  } else if (!IsWindowVisible(main_)) {
    ShowWindow(main_, SW_SHOWNOACTIVATE);
  }
}

// Destroying the panel window destroys its controls too, so the map is emptied with it. Both show
// methods call this before building, which keeps home_ and screen_ from being filled together.
void WindowsToolkit::destroy_panels() {
  if (home_.window != nullptr) DestroyWindow(home_.window);
  home_ = Panel();
  screen_.reset();
}

// Panels go first: destroying the frame would take its children along and leave home_ and screen_
// with dead handles. The null main_ makes the next show create a new frame.
void WindowsToolkit::destroy_main_window() {
  destroy_panels();
  if (main_ != nullptr) DestroyWindow(main_);
  main_ = nullptr;
}

// Takes the same steps as show_home, but ScreenPanel builds the controls and the frame carries the
// screen's title in place of the product name.
void WindowsToolkit::show_screen(const ScreenView& view, bool activate) {
  const bool keys_here = main_ != nullptr && GetActiveWindow() == main_;
  destroy_panels();
  if (main_ == nullptr) main_ = create_top_level();
  screen_ = std::make_unique<ScreenPanel>(main_, instance_, view);
  screen_->lay_out(false);
  set_text(main_, view.title);
  ShowWindow(screen_->window(), SW_SHOWNA);
  show_main_window(activate, keys_here);
}

void WindowsToolkit::update_screen(const std::vector<ControlChange>& changes, bool relayout) {
  if (!screen_) return;
  screen_->apply(changes);
  if (relayout) screen_->lay_out(true);
}

HWND WindowsToolkit::screen_control(int id) const { return screen_ ? screen_->control(id) : nullptr; }

void WindowsToolkit::set_picture(const scan::Frame& image, bool crisp) {
  if (screen_) set_picture_image(screen_->picture(), image, crisp);
}

void WindowsToolkit::set_picture_text(const std::string& text) {
  // The qualifier is needed: the bare name would find this method instead of the free function.
  if (screen_) os::set_picture_text(screen_->picture(), wide(text));
}

std::string WindowsToolkit::control_text(int id) {
  HWND control = screen_control(id);
  return control == nullptr ? std::string() : window_text(control);
}

// The caret offset counts UTF-16 units, so the text is cut before conversion: in "aé€" a caret at
// 2 gives "aé", which is 3 bytes of UTF-8. With a selection, the text before its start is
// returned. A cut can fall inside a surrogate pair, hence the lossy conversion.
std::string WindowsToolkit::text_before_caret(int id) {
  HWND control = screen_control(id);
  if (control == nullptr) return {};
  DWORD start = 0;
  SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  const std::u16string units = window_units(control);
  return text::utf8_from_utf16_lossy(units.substr(0, std::min<std::size_t>(start, units.size())));
}

void WindowsToolkit::set_text_with_caret(int id, const std::string& text, std::size_t caret) {
  HWND control = screen_control(id);
  if (control == nullptr) return;
  set_plain_text(control, text);
  // EM_SETSEL counts UTF-16 units, not bytes of the UTF-8 text: after the "é" of "é!" the caret is
  // 1, not 2. Equal ends place it without selecting anything.
  SendMessageW(control, EM_SETSEL, caret, static_cast<LPARAM>(caret));
}

void WindowsToolkit::focus_control(int id) {
  HWND control = screen_control(id);
  if (control == nullptr) return;
  SetFocus(control);
  // Putting both ends of the selection at the text's length leaves the caret after the last
  // character, so typing continues the text.
  const LPARAM end = GetWindowTextLengthW(control);
  SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(end), end);
}

SettingsForm WindowsToolkit::read_settings_form() { return screen_ ? screen_->read_settings_form() : SettingsForm{}; }

void WindowsToolkit::drop_down_languages() {
  HWND list = screen_control(settings_ids::language);
  if (list == nullptr) return;
  SetFocus(list);
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
}

bool WindowsToolkit::main_window_visible() { return main_ != nullptr && IsWindowVisible(main_); }
bool WindowsToolkit::main_window_is_foreground() { return main_ != nullptr && GetForegroundWindow() == main_; }

// Closing any earlier window keeps progress to one window at a time. Controls are created in tab
// order, so ids::hide comes before ids::close_or_install.
void WindowsToolkit::open_progress(const ProgressView& view) {
  close_progress();
  progress_.window = create_top_level();
  const std::pair<int, DWORD> statics[] = {{ids::title, wrapping_text}, {ids::file_line, path_line}};
  for (auto [id, style] : statics) progress_.controls[id] = create_child(progress_.window, L"STATIC", style, id);
  progress_.controls[ids::progress_bar] = create_child(progress_.window, PROGRESS_CLASSW, PBS_SMOOTH, ids::progress_bar);
  SendMessageW(progress_.controls[ids::progress_bar], PBM_SETRANGE32, 0, progress_bar_full);
  progress_.controls[ids::bytes_line] = create_child(progress_.window, L"STATIC", wrapping_text, ids::bytes_line);
  progress_.controls[ids::hide] = create_child(progress_.window, L"BUTTON", WS_TABSTOP | BS_MULTILINE, ids::hide);
  progress_.controls[ids::close_or_install] =
      create_child(progress_.window, L"BUTTON", WS_TABSTOP | BS_MULTILINE, ids::close_or_install);
  set_text(progress_.controls[ids::hide], i18n::text_for("win_hide"));
  set_text(progress_.controls[ids::close_or_install], i18n::text_for("win_cancel"));
  give_fonts(progress_, false);
  // May already lay the window out if the cancel button's visibility changes; the call below then
  // does it with keep false, as for any new window.
  update_progress(view);
  lay_out_progress(false);
  // Appears without being activated, so the keyboard stays where the user is working.
  ShowWindow(progress_.window, SW_SHOWNOACTIVATE);
}

void WindowsToolkit::update_progress(const ProgressView& view) {
  if (progress_.window == nullptr) return;
  set_text(progress_.controls[ids::title], view.title);
  set_text(progress_.controls[ids::file_line], view.file_line);
  set_text(progress_.controls[ids::bytes_line], view.bytes_line);
  SendMessageW(progress_.controls[ids::progress_bar], PBM_SETPOS, static_cast<WPARAM>(view.bar), 0);
  HWND cancel = progress_.controls[ids::close_or_install];
  // Reads the button's own style bit, because IsWindowVisible is also false while the parent is
  // hidden, as it is during open_progress.
  const bool was_shown = GetWindowLongW(cancel, GWL_STYLE) & WS_VISIBLE;
  set_shown(cancel, view.cancel_shown);
  if (was_shown != view.cancel_shown) lay_out_progress(true);
}

void WindowsToolkit::lay_out_progress(bool keep) {
  ControlMeasurer measurer(progress_.controls);
  const WindowLayout layout = layout_progress(window_dpi(progress_.window), measurer);
  place_controls(progress_.controls, layout);
  size_and_place_window(progress_.window, layout.client_width, layout.client_height, true, keep);
}

// The window goes before its fonts, which its controls use. The cleared handle turns later updates
// into no-ops and makes a second close harmless.
void WindowsToolkit::close_progress() {
  if (progress_.window != nullptr) DestroyWindow(progress_.window);
  progress_.window = nullptr;
  progress_.controls.clear();
  progress_.fonts = FontSet();
}

bool WindowsToolkit::is_progress_window(WindowId window) {
  // Without the null test, a zero id would match whenever no progress window is open.
  return progress_.window != nullptr && reinterpret_cast<HWND>(window) == progress_.window;
}

WindowId WindowsToolkit::main_window() { return reinterpret_cast<WindowId>(main_); }
WindowId WindowsToolkit::tray_window() { return reinterpret_cast<WindowId>(tray_); }

// Fonts and icon are remade for the new DPI before the layout that depends on them. The null test
// in the last branch stops a zero handle from matching an absent progress window.
void WindowsToolkit::dpi_changed(WindowId window) {
  const HWND hwnd = reinterpret_cast<HWND>(window);
  if (hwnd == main_ && home_.window != nullptr) {
    give_fonts(home_, true);
    set_home_icon();
    lay_out_home(true);
  } else if (hwnd == main_ && screen_) {
    screen_->give_fonts();
    screen_->lay_out(true);
  } else if (hwnd == progress_.window && hwnd != nullptr) {
    give_fonts(progress_, false);
    lay_out_progress(true);
  }
}

bool WindowsToolkit::path_exists(const std::filesystem::path& path) {
  std::error_code error;
  // This overload reports errors through its argument instead of throwing, so a path that cannot
  // be examined counts as missing.
  return std::filesystem::exists(path, error);
}

void WindowsToolkit::shell_open(const std::filesystem::path& target) { os::shell_open(target.wstring()); }

std::optional<std::string> WindowsToolkit::clipboard_text() { return os::clipboard_text(tray_); }

bool WindowsToolkit::copy_to_clipboard(const std::string& text) { return os::copy_to_clipboard(main_, text); }

void WindowsToolkit::show_in_explorer(const std::filesystem::path& file) { os::show_in_explorer(file); }

void WindowsToolkit::save_settings(const app::Settings& settings) { app::save_settings(settings); }

// Climbs from any control to its top-level window. For the main window the answer is the child
// panel, not the frame, because the tab stops belong to the panel; null means the message is not
// for a window handled here.
HWND WindowsToolkit::dialog_target(HWND any) const {
  HWND root = GetAncestor(any, GA_ROOT);
  if (root == nullptr) root = any;
  if (root != nullptr && root == main_) return shown_panel();
  if (root != nullptr && root == progress_.window) return progress_.window;
  return nullptr;
}

}  // namespace quillimar::win::os
