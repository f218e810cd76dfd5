#pragma once
// What the event handler asks of the window system. Each edition binds it to its own windows and
// the tray icon; tests record the calls.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "desktop/screens/home_view.h"
#include "core/scan/frame.h"
#include "desktop/status/notification.h"
#include "desktop/progress/progress_view.h"
#include "desktop/screens/screen_view.h"
#include "desktop/ui_event.h"

namespace quillimar::desktop {

enum class TimerId : int {
  close_progress = 1,
  quit_deadline = 2,
  update_check = 3,
  firewall_recheck = 4,
  held_qr_problem = 5
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Tray icon.
  virtual void add_tray_icon(const std::u16string& tip) = 0;
  virtual void set_tip(const std::u16string& tip) = 0;
  virtual void remove_tray_icon() = 0;
  virtual void show_balloon(const Balloon& balloon) = 0;

  // The message loop and its timers (one-shot).
  virtual void set_timer(TimerId id, std::chrono::milliseconds after) = 0;
  virtual void end_message_loop() = 0;

  // The main window with the Home screen: built (in the existing main window, or a new one)
  // and shown; brought to the front when activate is set.
  virtual void show_home(const std::vector<ControlView>& controls, bool activate) = 0;
  // Texts and visibility of the shown Home screen; laid out again (keeping its place) when
  // relayout is set.
  virtual void update_home(const std::vector<ControlView>& controls, bool relayout) = 0;
  virtual void bring_main_window_to_front() = 0;
  virtual void destroy_main_window() = 0;
  virtual bool main_window_visible() = 0;
  virtual bool main_window_is_foreground() = 0;

  // A screen other than Home in place of whatever the main window shows (a new main window
  // when there is none); brought to the front when activate is set.
  virtual void show_screen(const ScreenView& view, bool activate) = 0;
  // Changes to controls of the shown screen; laid out again (keeping its place) when relayout
  // is set.
  virtual void update_screen(const std::vector<ControlChange>& changes, bool relayout) = 0;
  // The shown screen's picture control: an image (crisp: whole-number scaling), or a text in
  // its place.
  virtual void set_picture(const scan::Frame& image, bool crisp) = 0;
  virtual void set_picture_text(const std::string& text) = 0;
  virtual std::string control_text(int id) = 0;
  // An edit box's text before its caret; and a new (ASCII) text with the caret at a position.
  virtual std::string text_before_caret(int id) = 0;
  virtual void set_text_with_caret(int id, const std::string& text, std::size_t caret) = 0;
  // The keyboard focus, with the caret at the end of the text.
  virtual void focus_control(int id) = 0;
  virtual SettingsForm read_settings_form() = 0;
  // The focus on the language list, dropped down.
  virtual void drop_down_languages() = 0;

  // The progress window, shown without activating.
  virtual void open_progress(const ProgressView& view) = 0;
  virtual void update_progress(const ProgressView& view) = 0;
  virtual void close_progress() = 0;

  // Which window an event came from.
  virtual bool is_progress_window(WindowId window) = 0;
  virtual WindowId main_window() = 0;
  virtual WindowId tray_window() = 0;
  // A window's new DPI: fonts, icons and layout made again.
  virtual void dpi_changed(WindowId window) = 0;

  // Shell and clipboard.
  virtual bool path_exists(const std::filesystem::path& path) = 0;
  virtual void shell_open(const std::filesystem::path& target) = 0;
  // The clipboard's text; nothing when there is none or it could not be opened.
  virtual std::optional<std::string> clipboard_text() = 0;
  // Owned by the main window; false when the clipboard could not be written.
  virtual bool copy_to_clipboard(const std::string& text) = 0;
  // Explorer opens the file's folder with the file selected.
  virtual void show_in_explorer(const std::filesystem::path& file) = 0;

  virtual void save_settings(const app::Settings& settings) = 0;
};

}  // namespace quillimar::desktop
