#pragma once
// A toolkit that records what the handler asked for, one line per call.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/scan/frame.h"
#include "core/text/utf16.h"
#include "desktop/toolkit.h"

namespace quillimar::testing {

class RecordingToolkit final : public desktop::Toolkit {
 public:
  static constexpr desktop::WindowId main = 11, progress = 12, tray = 13;

  std::vector<std::string> calls;
  std::vector<desktop::ControlView> home;
  desktop::ProgressView progress_view;
  std::vector<desktop::Balloon> balloons;
  std::optional<std::string> clipboard;
  std::set<std::filesystem::path> existing;
  bool main_visible = false;
  // The shown screen: its kind, title and controls by id, as built and then changed.
  std::optional<desktop::ScreenKind> screen_kind;
  std::string screen_title;
  std::map<int, desktop::ScreenControl> screen;
  std::vector<int> screen_order;  // the shown screen's controls in creation order
  desktop::SettingsForm form;
  bool clipboard_writable = true;
  std::vector<std::string> copied;
  std::optional<scan::Frame> picture;
  bool picture_crisp = false;
  std::string picture_text;
  std::size_t caret = 0;  // of the code box

  static std::string utf8(const std::u16string& s) { return text::utf8_from_utf16(s).value_or("?"); }

  void add_tray_icon(const std::u16string& tip) override { calls.push_back("add icon " + utf8(tip)); }
  void set_tip(const std::u16string& tip) override { calls.push_back("tip " + utf8(tip)); }
  void remove_tray_icon() override { calls.push_back("remove icon"); }
  void show_balloon(const desktop::Balloon& b) override {
    balloons.push_back(b);
    calls.push_back("balloon " + utf8(b.title) + " | " + utf8(b.body));
  }
  void set_timer(desktop::TimerId id, std::chrono::milliseconds after) override {
    calls.push_back("timer " + std::to_string(static_cast<int>(id)) + " " + std::to_string(after.count()));
  }
  void end_message_loop() override { calls.push_back("end loop"); }
  void show_home(const std::vector<desktop::ControlView>& controls, bool activate) override {
    home = controls;
    drop_screen();
    main_visible = true;
    calls.push_back(activate ? "show home, front" : "show home");
  }
  void update_home(const std::vector<desktop::ControlView>& controls, bool relayout) override {
    home = controls;
    calls.push_back(relayout ? "update home, layout" : "update home");
  }
  void bring_main_window_to_front() override { calls.push_back("main to front"); }
  void destroy_main_window() override {
    main_visible = false;
    drop_screen();
    calls.push_back("destroy main");
  }
  bool main_window_visible() override { return main_visible; }
  bool main_window_is_foreground() override { return main_visible; }
  void show_screen(const desktop::ScreenView& view, bool activate) override {
    drop_screen();
    home.clear();
    screen_kind = view.kind;
    screen_title = view.title;
    for (const auto& c : view.controls) {
      screen[c.id] = c;
      screen_order.push_back(c.id);
      if (c.kind == desktop::ControlKind::picture) picture_text = c.text;
    }
    main_visible = true;
    calls.push_back("show screen " + view.title + (activate ? ", front" : ""));
  }
  void update_screen(const std::vector<desktop::ControlChange>& changes, bool relayout) override {
    for (const auto& change : changes) {
      desktop::ScreenControl& c = screen.at(change.id);
      c.text = change.text.value_or(c.text);
      c.shown = change.shown.value_or(c.shown);
      c.enabled = change.enabled.value_or(c.enabled);
      c.checked = change.checked.value_or(c.checked);
      c.selected = change.selected.value_or(c.selected);
    }
    calls.push_back(relayout ? "update screen, layout" : "update screen");
  }
  desktop::SettingsForm read_settings_form() override { return form; }
  void drop_down_languages() override { calls.push_back("drop down languages"); }
  void open_progress(const desktop::ProgressView& view) override {
    progress_view = view;
    calls.push_back("open progress");
  }
  void update_progress(const desktop::ProgressView& view) override {
    progress_view = view;
    calls.push_back("update progress");
  }
  void close_progress() override { calls.push_back("close progress"); }
  bool is_progress_window(desktop::WindowId w) override { return w == progress; }
  desktop::WindowId main_window() override { return main; }
  desktop::WindowId tray_window() override { return tray; }
  void dpi_changed(desktop::WindowId) override { calls.push_back("dpi changed"); }
  bool path_exists(const std::filesystem::path& p) override { return existing.contains(p); }
  void shell_open(const std::filesystem::path& p) override { calls.push_back("open " + p.string()); }
  std::optional<std::string> clipboard_text() override { return clipboard; }
  bool copy_to_clipboard(const std::string& text) override {
    if (clipboard_writable) copied.push_back(text);
    return clipboard_writable;
  }
  void show_in_explorer(const std::filesystem::path& p) override { calls.push_back("explorer " + p.filename().string()); }
  void save_settings(const app::Settings&) override { calls.push_back("save settings"); }

  void set_picture(const scan::Frame& image, bool crisp) override {
    picture = image;
    picture_crisp = crisp;
    picture_text.clear();
  }
  void set_picture_text(const std::string& text) override {
    picture.reset();
    picture_text = text;
  }
  std::string control_text(int id) override { return screen.at(id).text; }
  std::string text_before_caret(int id) override { return screen.at(id).text.substr(0, caret); }
  void set_text_with_caret(int id, const std::string& text, std::size_t at) override {
    screen.at(id).text = text;
    caret = at;
  }
  void focus_control(int id) override {
    caret = screen.at(id).text.size();
    calls.push_back("focus " + std::to_string(id));
  }

  bool shown(int id) const { return screen.contains(id) && screen.at(id).shown; }
  std::string text_of(int id) const { return screen.contains(id) ? screen.at(id).text : std::string(); }

  void drop_screen() {
    screen.clear();
    screen_order.clear();
    screen_kind.reset();
    picture.reset();
    picture_text.clear();
  }
};

}  // namespace quillimar::testing
