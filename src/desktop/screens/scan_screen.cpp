// The Scan screen: the phone's code from the camera, a picture file or the keyboard.
#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"
#include "core/text/utf8.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/status/status_line.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

namespace {

namespace id = connect_ids;

std::string text(const char* key) { return std::string(i18n::text_for(key)); }

bool has_scheme(std::string_view t) { return t.find("://") != std::string_view::npos; }

std::vector<ScreenControl> scan_controls() {
  using K = ControlKind;
  using F = FontRole;
  return {
      control(id::heading, K::text, F::heading, text("win_scan_heading"), true),
      control(id::body, K::text, F::body, text("win_scan_body"), true),
      control(id::picture, K::picture, F::body, text("win_scan_starting"), true),
      control(id::switch_camera, K::button, F::body, text("win_scan_switch"), false),
      control(id::camera_settings, K::button, F::body, text("win_scan_settings"), false),
      control(id::retry_camera, K::button, F::body, text("win_scan_retry"), false),
      control(id::open_picture, K::button, F::body, text("win_scan_picture"), true),
      control(id::status, K::text, F::semibold, {}, false),
      control(id::problem, K::text, F::body, {}, false),
      control(id::type_code, K::button, F::body, text("win_scan_type_code"), true),
      control(id::label, K::centred_text, F::body, text("win_scan_code_label"), false),
      control(id::code_box, K::code_box, F::title, {}, false),
      control(id::note_scan, K::text, F::small, text("win_scan_note"), true),
      control(id::close, K::button, F::body, text("win_cancel"), true),
  };
}

constexpr int code_inputs[] = {id::open_picture, id::type_code, id::code_box, id::switch_camera};

void enable_code_inputs(std::vector<ControlChange>& changes, bool enabled) {
  for (int control : code_inputs) changes.push_back(ControlChange(control).with_enabled(enabled));
}

// A line of text, hidden when empty.
ControlChange line(int control, const std::string& text) {
  return ControlChange(control).with_text(text).with_shown(!text.empty());
}

void start_camera(UiState& state, Toolkit& toolkit) {
  ScanScreenState& scan = state.connect.scan;
  stop_camera(state);
  toolkit.set_picture_text(text("win_scan_starting"));
  toolkit.update_screen(
      {ControlChange(id::camera_settings).with_shown(false), ControlChange(id::retry_camera).with_shown(false)}, true);
  camera::CameraStart start;
  start.camera_index = scan.camera_index;
  start.news = state.connect.camera_news;
  scan.camera_stop = start.stop;
  scan.preview = start.preview;
  if (state.connect.system) state.connect.system->start_camera(std::move(start));
}

// The code goes to the engine: inputs greyed, camera off, the picture says whom we join.
void hand_over(UiState& state, Toolkit& toolkit, std::string code, const std::optional<std::string>& name) {
  state.connect.scan.joining = true;
  std::vector<ControlChange> changes{line(id::problem, {})};
  enable_code_inputs(changes, false);
  stop_camera(state);
  toolkit.set_picture_text(
      i18n::filled_text_for("core_status_joining", {{"name", name.value_or(text("core_the_phone"))}}));
  toolkit.update_screen(changes, true);
  send(state, engine::command::UseCode{std::move(code)});
}

void say_not_ours(UiState& state, Toolkit& toolkit) {
  ScanScreenState& scan = state.connect.scan;
  const auto now = state.connect.clock->now();
  if (scan.not_ours_shown && now - *scan.not_ours_shown < not_ours_quiet) return;
  scan.not_ours_shown = now;
  toolkit.update_screen({line(id::problem, text("win_scan_not_ours"))}, true);
}

std::string camera_ending_text(const camera::CameraEnding& ending, Edition edition) {
  switch (ending.outcome) {
    case camera::Outcome::no_camera: return text("win_scan_no_camera");
    case camera::Outcome::blocked: return text(edition == Edition::linux_desktop ? "lin_scan_blocked" : "win_scan_blocked");
    case camera::Outcome::in_use: return text("win_scan_in_use");
    case camera::Outcome::failed: break;
  }
  return i18n::filled_text_for("win_scan_failed", {{"e", ending.failure_text}});
}

void camera_ended(UiState& state, Toolkit& toolkit, const camera::CameraEnding& ending) {
  stop_camera(state);
  const std::string said = camera_ending_text(ending, state.edition);
  // Only Windows has privacy settings for the camera to open.
  const bool settings_shown = ending.outcome == camera::Outcome::blocked && state.edition == Edition::windows;
  state.log("Camera: " + said);
  toolkit.set_picture_text(said);
  toolkit.update_screen({ControlChange(id::camera_settings).with_shown(settings_shown),
                         ControlChange(id::retry_camera).with_shown(true)},
                        true);
}

void take_news(UiState& state, Toolkit& toolkit, camera::CameraNews& news) {
  ScanScreenState& scan = state.connect.scan;
  const bool camera_running = scan.camera_stop != nullptr;
  using camera::NewsKind;
  switch (news.kind) {
    case NewsKind::frame_ready:
      if (!camera_running) return;
      if (auto frame = scan.preview->take()) toolkit.set_picture(*frame, false);
      return;
    case NewsKind::code_text:
      if (camera_running && news.text) use_code(state, toolkit, *news.text);
      return;
    case NewsKind::camera_count:
      toolkit.update_screen({ControlChange(id::switch_camera).with_shown(news.camera_count >= 2)}, true);
      return;
    case NewsKind::camera_ended: camera_ended(state, toolkit, news.ending); return;
    case NewsKind::picture_read: {
      std::vector<ControlChange> changes{line(id::status, {})};
      if (!news.text) changes.push_back(line(id::problem, text("win_scan_no_code_in_picture")));
      toolkit.update_screen(changes, true);
      if (news.text) use_code(state, toolkit, *news.text);
      return;
    }
  }
}

// Where the caret goes after the box is reformatted: after as many code characters as
// were before it, past a hyphen that directly follows.
std::size_t caret_after_reformat(const std::string& before_caret, const std::string& shown) {
  const std::size_t code_characters = qr::normalise_typed_code(before_caret).size();
  const std::size_t caret = code_characters + (code_characters >= 4 && shown.size() > 4 ? 1 : 0);
  return std::min(caret, shown.size());
}

}  // namespace

void stop_camera(UiState& state) {
  ScanScreenState& scan = state.connect.scan;
  if (scan.camera_stop) scan.camera_stop->store(true);
  scan.camera_stop.reset();
  scan.preview.reset();
}

void open_scan_screen(UiState& state, Toolkit& toolkit, std::string_view code) {
  ConnectScreens& connect = state.connect;
  if (connect.shown == ConnectScreen::scan) {
    toolkit.bring_main_window_to_front();
  } else {
    if (state.status.phase == engine::Phase::ShowingCode) send(state, engine::command::CancelConnecting{});
    leave_connect_screen(state);
    connect.reused = toolkit.main_window_visible();
    toolkit.show_screen({ScreenKind::scan, text("win_scan_window"), scan_controls()}, true);
    state.home_shows.reset();
    connect.shown = ConnectScreen::scan;
    const unsigned camera_index = connect.scan.camera_index;
    connect.scan = {};
    connect.scan.camera_index = camera_index;
    start_camera(state, toolkit);
  }
  if (!code.empty()) use_code(state, toolkit, code);
}

void use_code(UiState& state, Toolkit& toolkit, std::string_view code_text) {
  if (state.connect.shown != ConnectScreen::scan || state.connect.scan.joining) return;
  if (!has_scheme(code_text)) {
    if (auto typed = qr::read_typed_code(code_text)) {
      state.connect.scan.last_typed_code = typed;
      hand_over(state, toolkit, std::move(*typed), std::nullopt);
      return;
    }
  }
  const auto info = qr::parse_code_link(code_text);
  if (!info) return say_not_ours(state, toolkit);
  hand_over(state, toolkit, std::string(code_text), info->name);
}

void on_code_edited(UiState& state, Toolkit& toolkit) {
  if (state.connect.shown != ConnectScreen::scan) return;
  const std::string typed = toolkit.control_text(id::code_box);
  if (has_scheme(typed)) {
    const std::string_view link = text::trim_white_space(typed);
    if (qr::parse_code_link(link)) use_code(state, toolkit, link);
    return;
  }
  const std::string shown = qr::show_typed_code(typed);
  if (shown != typed) {
    const std::size_t caret = caret_after_reformat(toolkit.text_before_caret(id::code_box), shown);
    toolkit.set_text_with_caret(id::code_box, shown, caret);
  }
  ScanScreenState& scan = state.connect.scan;
  const auto complete = qr::read_typed_code(shown);
  if (!complete) {
    scan.last_typed_code.reset();
  } else if (complete != scan.last_typed_code) {
    use_code(state, toolkit, shown);
  }
}

void on_camera_news(UiState& state, Toolkit& toolkit) {
  for (auto& news : state.connect.camera_news->take_all()) {
    if (state.connect.shown != ConnectScreen::scan) continue;  // the screen went away: only freed
    take_news(state, toolkit, news);
  }
}

void on_picture_picked(UiState& state, Toolkit& toolkit, const std::filesystem::path& path) {
  if (state.connect.shown != ConnectScreen::scan || !state.connect.system) return;
  toolkit.update_screen({line(id::problem, {}), line(id::status, text("win_scan_reading_picture"))}, true);
  state.connect.system->read_picture(path, state.connect.camera_news);
}

void update_scan_screen(UiState& state, Toolkit& toolkit) {
  if (state.status.phase != engine::Phase::Joining) return;
  const std::string& status = state.status.status_line;
  if (status == state.connect.scan.status_text) return;
  state.connect.scan.status_text = status;
  toolkit.update_screen({line(id::status, status)}, true);
}

void show_problem_on_scan_screen(UiState& state, Toolkit& toolkit, const std::string& problem) {
  ScanScreenState& scan = state.connect.scan;
  scan.status_text.clear();
  std::vector<ControlChange> changes{line(id::status, {}), line(id::problem, problem)};
  scan.last_typed_code.reset();
  scan.joining = false;
  enable_code_inputs(changes, true);
  toolkit.update_screen(changes, true);
  if (!scan.camera_stop) start_camera(state, toolkit);
}

std::optional<AfterAction> scan_screen_command(UiState& state, Toolkit& toolkit, int command) {
  ScanScreenState& scan = state.connect.scan;
  switch (command) {
    case id::type_code:
      toolkit.update_screen({ControlChange(id::type_code).with_shown(false), ControlChange(id::label).with_shown(true),
                             ControlChange(id::code_box).with_shown(true)},
                            true);
      toolkit.focus_control(id::code_box);
      break;
    case id::open_picture:
      return after::PickFiles{PickKind::picture, text("win_pick_picture"), toolkit.main_window(), std::nullopt};
    case id::switch_camera:
      ++scan.camera_index;
      start_camera(state, toolkit);
      break;
    case id::retry_camera: start_camera(state, toolkit); break;
    case id::camera_settings: toolkit.shell_open(camera_privacy_settings); break;
    case id::enter: {
      // A code kept in the box after a failed join is tried again.
      const std::string typed = toolkit.control_text(id::code_box);
      if (has_scheme(typed)) {
        use_code(state, toolkit, text::trim_white_space(typed));
      } else if (qr::read_typed_code(typed)) {
        use_code(state, toolkit, typed);
      }
      break;
    }
    case id::close: close_connect_screen(state, toolkit); break;
    default: return std::nullopt;
  }
  return after::Nothing{};
}

}  // namespace quillimar::desktop
