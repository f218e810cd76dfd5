#pragma once
// The toolkit on Linux: the tray icon through QSystemTrayIcon (a StatusNotifierItem where the
// desktop has one), the main window with Home or another screen, the progress window, timers,
// the clipboard and the desktop's file and link opening.
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "desktop/toolkit.h"
#include "linux/qt/desktop_notifications.h"
#include "linux/qt/main_window.h"
#include "linux/qt/progress_window.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace quillimar::linux_qt {

class Panel;

class QtToolkit final : public QObject, public desktop::Toolkit {
  Q_OBJECT
 public:
  // post: hands an event to the program (which runs its pump at once); end_loop: ends the
  // event loop.
  QtToolkit(std::function<void(desktop::UiEvent)> post, std::function<void()> end_loop);
  ~QtToolkit() override;

  void add_tray_icon(const std::u16string& tip) override;
  void set_tip(const std::u16string& tip) override;
  void remove_tray_icon() override;
  void show_balloon(const desktop::Balloon& balloon) override;
  void set_timer(desktop::TimerId id, std::chrono::milliseconds after) override;
  void end_message_loop() override;
  void show_home(const std::vector<desktop::ControlView>& controls, bool activate) override;
  void update_home(const std::vector<desktop::ControlView>& controls, bool relayout) override;
  void bring_main_window_to_front() override;
  void destroy_main_window() override;
  bool main_window_visible() override;
  bool main_window_is_foreground() override;
  void show_screen(const desktop::ScreenView& view, bool activate) override;
  void update_screen(const std::vector<desktop::ControlChange>& changes, bool relayout) override;
  void set_picture(const scan::Frame& image, bool crisp) override;
  void set_picture_text(const std::string& text) override;
  std::string control_text(int id) override;
  std::string text_before_caret(int id) override;
  void set_text_with_caret(int id, const std::string& text, std::size_t caret) override;
  void focus_control(int id) override;
  desktop::SettingsForm read_settings_form() override;
  void drop_down_languages() override;
  void open_progress(const desktop::ProgressView& view) override;
  void update_progress(const desktop::ProgressView& view) override;
  void close_progress() override;
  bool is_progress_window(desktop::WindowId window) override;
  desktop::WindowId main_window() override;
  desktop::WindowId tray_window() override;
  void dpi_changed(desktop::WindowId window) override;
  bool path_exists(const std::filesystem::path& path) override;
  void shell_open(const std::filesystem::path& target) override;
  std::optional<std::string> clipboard_text() override;
  bool copy_to_clipboard(const std::string& text) override;
  void show_in_explorer(const std::filesystem::path& file) override;
  void save_settings(const app::Settings& settings) override;

  // The tray menu's items, put in just before it shows.
  void fill_tray_menu(const std::vector<desktop::MenuItem>& items);
  QMenu* tray_menu() const { return menu_.get(); }
  QSystemTrayIcon* tray_icon() const { return tray_.get(); }
  MainWindow* window() const { return window_; }
  ProgressWindow* progress() const { return progress_; }

 private:
  MainWindow* make_window();
  void show_panel(Panel* panel, const QString& title, bool home, bool activate);
  Panel* shown_panel() const;

  std::function<void(desktop::UiEvent)> post_;
  std::function<void()> end_loop_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  DesktopNotifications notifications_;
  std::map<desktop::TimerId, QTimer*> timers_;
  QPointer<MainWindow> window_;
  QPointer<ProgressWindow> progress_;
};

}  // namespace quillimar::linux_qt
