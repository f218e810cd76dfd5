#pragma once
// The toolkit on Windows: the tray icon, the main window with the Home screen or another
// screen, the progress window, timers and the shell.
#include <map>
#include <memory>

#include "win/os/desktop_vocabulary.h"
#include "win/os/drawing.h"
#include "win/os/screen_panel.h"
#include "win/os/windows.h"
#include "desktop/toolkit.h"

namespace quillimar::win::os {

// One window's controls and fonts, laid out by a layout function.
struct Panel {
  HWND window = nullptr;  // the panel (Home) or the progress window itself
  std::map<int, HWND> controls;
  FontSet fonts;
};

class WindowsToolkit final : public Toolkit {
 public:
  WindowsToolkit(HINSTANCE instance, HWND tray);
  ~WindowsToolkit() override;

  void add_tray_icon(const std::u16string& tip) override;
  void set_tip(const std::u16string& tip) override;
  void remove_tray_icon() override;
  void show_balloon(const Balloon& balloon) override;
  void set_timer(TimerId id, std::chrono::milliseconds after) override;
  void end_message_loop() override;
  void show_home(const std::vector<ControlView>& controls, bool activate) override;
  void update_home(const std::vector<ControlView>& controls, bool relayout) override;
  void bring_main_window_to_front() override;
  void destroy_main_window() override;
  bool main_window_visible() override;
  bool main_window_is_foreground() override;
  void show_screen(const ScreenView& view, bool activate) override;
  void update_screen(const std::vector<ControlChange>& changes, bool relayout) override;
  void set_picture(const scan::Frame& image, bool crisp) override;
  void set_picture_text(const std::string& text) override;
  std::string control_text(int id) override;
  std::string text_before_caret(int id) override;
  void set_text_with_caret(int id, const std::string& text, std::size_t caret) override;
  void focus_control(int id) override;
  SettingsForm read_settings_form() override;
  void drop_down_languages() override;
  void open_progress(const ProgressView& view) override;
  void update_progress(const ProgressView& view) override;
  void close_progress() override;
  bool is_progress_window(WindowId window) override;
  WindowId main_window() override;
  WindowId tray_window() override;
  void dpi_changed(WindowId window) override;
  bool path_exists(const std::filesystem::path& path) override;
  void shell_open(const std::filesystem::path& target) override;
  std::optional<std::string> clipboard_text() override;
  bool copy_to_clipboard(const std::string& text) override;
  void show_in_explorer(const std::filesystem::path& file) override;
  void save_settings(const app::Settings& settings) override;

  // For the message loop: the window whose dialog keys go through IsDialogMessageW.
  HWND dialog_target(HWND any) const;
  HWND progress_window() const { return progress_.window; }
  HWND home_panel() const { return home_.window; }

 private:
  HWND create_top_level();
  void give_fonts(Panel& panel, bool home);
  void lay_out_home(bool keep);
  void lay_out_progress(bool keep);
  void destroy_panels();
  void apply(Panel& panel, const std::vector<ControlView>& controls);
  void set_home_icon();
  void focus_first_control();
  // keys_here: the main window had the keyboard before its panel was replaced.
  void show_main_window(bool activate, bool keys_here);
  // Nothing when no screen is shown or it has no such control.
  HWND screen_control(int id) const;
  // The panel the main window shows.
  HWND shown_panel() const {
    if (home_.window != nullptr) return home_.window;
    return screen_ ? screen_->window() : nullptr;
  }

  HINSTANCE instance_;
  HWND tray_;
  HICON small_icon_ = nullptr, large_icon_ = nullptr, home_icon_ = nullptr;
  HWND main_ = nullptr;
  Panel home_;
  Panel progress_;
  std::unique_ptr<ScreenPanel> screen_;  // a screen other than Home
};

}  // namespace quillimar::win::os
