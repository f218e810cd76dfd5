#pragma once
// A toolkit that records what the handler asked for, one line per call.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text/utf16.h"
#include "win/toolkit.h"

namespace quillimar::testing {

class RecordingToolkit final : public win::Toolkit {
 public:
  // Three different numbers, so the handler can tell from an event which window it came from.
  static constexpr win::WindowId main = 11, progress = 12, tray = 13;

  std::vector<std::string> calls;
  std::vector<win::ControlView> home;
  win::ProgressView progress_view;
  std::vector<win::Balloon> balloons;
  std::optional<std::string> clipboard;
  std::set<std::filesystem::path> existing;
  bool main_visible = false;
  // The shown screen's controls by id, as built and then changed.
  std::map<int, win::ScreenControl> screen;
  win::SettingsForm form;
  bool clipboard_writable = true;
  std::vector<std::string> copied;

  // Text that isn't valid UTF-16 is recorded as "?" so that the call still gets its line.
  static std::string utf8(const std::u16string& s) { return text::utf8_from_utf16(s).value_or("?"); }

  void add_tray_icon(const std::u16string& tip) override { calls.push_back("add icon " + utf8(tip)); }
  void set_tip(const std::u16string& tip) override { calls.push_back("tip " + utf8(tip)); }
  void remove_tray_icon() override { calls.push_back("remove icon"); }
  void show_balloon(const win::Balloon& b) override {
    balloons.push_back(b);
    calls.push_back("balloon " + utf8(b.title) + " | " + utf8(b.body));
  }
  void set_timer(win::TimerId id, std::chrono::milliseconds after) override {
    calls.push_back("timer " + std::to_string(static_cast<int>(id)) + " " + std::to_string(after.count()));
  }
  void end_message_loop() override { calls.push_back("end loop"); }
  void show_home(const std::vector<win::ControlView>& controls, bool activate) override {
    home = controls;
    main_visible = true;
    calls.push_back(activate ? "show home, front" : "show home");
  }
  void update_home(const std::vector<win::ControlView>& controls, bool relayout) override {
    home = controls;
    calls.push_back(relayout ? "update home, layout" : "update home");
  }
  void bring_main_window_to_front() override { calls.push_back("main to front"); }
  void destroy_main_window() override {
    main_visible = false;
    calls.push_back("destroy main");
  }
  bool main_window_visible() override { return main_visible; }
  bool main_window_is_foreground() override { return main_visible; }
  void show_screen(const win::ScreenView& view, bool activate) override {
    screen.clear();
    for (const auto& c : view.controls) screen[c.id] = c;
    main_visible = true;
    calls.push_back("show screen " + view.title + (activate ? ", front" : ""));
  }
  void update_screen(const std::vector<win::ScreenControl>& changed, bool relayout) override {
    for (const auto& c : changed) screen[c.id] = c;
    calls.push_back(relayout ? "update screen, layout" : "update screen");
  }
  win::SettingsForm read_settings_form() override { return form; }
  void drop_down_languages() override { calls.push_back("drop down languages"); }
  void open_progress(const win::ProgressView& view) override {
    progress_view = view;
    calls.push_back("open progress");
  }
  void update_progress(const win::ProgressView& view) override {
    progress_view = view;
    calls.push_back("update progress");
  }
  void close_progress() override { calls.push_back("close progress"); }
  bool is_progress_window(win::WindowId w) override { return w == progress; }
  win::WindowId main_window() override { return main; }
  win::WindowId tray_window() override { return tray; }
  void dpi_changed(win::WindowId) override { calls.push_back("dpi changed"); }
  bool path_exists(const std::filesystem::path& p) override { return existing.contains(p); }
  void shell_open(const std::filesystem::path& p) override { calls.push_back("open " + p.string()); }
  std::optional<std::string> clipboard_text() override { return clipboard; }
  bool copy_to_clipboard(const std::string& text) override {
    if (clipboard_writable) copied.push_back(text);
    return clipboard_writable;
  }
  void show_in_explorer(const std::filesystem::path& p) override { calls.push_back("explorer " + p.filename().string()); }
  void save_settings(const app::Settings&) override { calls.push_back("save settings"); }
};

}  // namespace quillimar::testing
