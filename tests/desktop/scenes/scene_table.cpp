#include "scene_table.h"

#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"
#include "desktop/screens/connect_screens.h"
#include "desktop/ids.h"
#include "desktop/screens/settings_screen.h"

namespace quillimar::scenes {

namespace {

using engine::Phase;
constexpr const char* phone = "Nadia";
constexpr const char* pc_typed_code = "7KQ4M3XC";  // a code of this PC's own

Step open_home() { return desktop::UiEvent{desktop::ui_event::TrayIcon{desktop::tray_select, 0, 0}}; }
Step menu(int id) { return desktop::UiEvent{desktop::ui_event::MenuChosen{id}}; }
Step press(int id) { return desktop::UiEvent{desktop::ui_event::Command{0, id}}; }

Step status(engine::StatusSnapshot snapshot) { return engine::EngineEvent{engine::event::Status{std::move(snapshot)}}; }

engine::StatusSnapshot connected() {
  engine::StatusSnapshot s;
  s.phase = Phase::Connected;
  s.peer_name = phone;
  return s;
}

// Two files waiting while sending is paused.
engine::StatusSnapshot two_files_queued() {
  engine::StatusSnapshot s = connected();
  s.queued_files = 2;
  s.queued_bytes = 48'300'000;
  s.paused = true;
  return s;
}

engine::StatusSnapshot sending() {
  engine::TransferStatus t;
  t.peer_name = phone;
  t.item_name = "Summer 2026 photos.zip";
  t.item_number = 2;
  t.item_count = 3;
  t.bytes_done = 157'286'400;
  t.bytes_total = 393'216'000;
  t.speed_mb_per_s = 11.4;
  engine::StatusSnapshot s = connected();
  s.transfer = t;
  return s;
}

// The link the engine gives for this PC's code once its network is up.
const std::string& pc_code_link() {
  static const std::string link = [] {
    qr::CodeInfo info = qr::code_info_from_typed_code(pc_typed_code);
    info.name = pc_name;
    info.phone_address = 0xC0A88901;  // 192.168.137.1
    return qr::build_code_link(info);
  }();
  return link;
}

// A phone's code, as the camera reads it.
std::string phone_code_link() {
  qr::CodeInfo info = qr::code_info_from_typed_code("HJ4WN7QA");
  info.name = phone;
  info.frequency = 5180;
  info.phone_address = 0xC0A83101;  // 192.168.49.1
  return qr::build_code_link(info);
}

engine::StatusSnapshot showing_code() {
  engine::StatusSnapshot s;
  s.phase = Phase::ShowingCode;
  s.code_link = pc_code_link();
  s.typed_code = qr::show_typed_code(pc_typed_code);
  s.status_line = i18n::text_for("core_status_waiting_scan");
  return s;
}

engine::StatusSnapshot joining() {
  engine::StatusSnapshot s;
  s.phase = Phase::Joining;
  s.peer_name = phone;
  s.status_line = i18n::filled_text_for("core_status_joining", {{"name", phone}});
  return s;
}

Step camera_ended(desktop::camera::Outcome outcome) {
  desktop::camera::CameraNews news;
  news.kind = desktop::camera::NewsKind::camera_ended;
  news.ending.outcome = outcome;
  return news;
}

Step camera_read(std::string text) {
  desktop::camera::CameraNews news;
  news.kind = desktop::camera::NewsKind::code_text;
  news.text = std::move(text);
  return news;
}

Step firewall_blocks_public_networks() {
  namespace firewall = desktop::firewall;
  return firewall::FirewallNews{{firewall::StateKind::blocked, {"public"}, {}}, std::nullopt};
}

desktop::update::Manifest newer_build() {
  desktop::update::Manifest m;
  m.version = "1.1";
  m.build = 6;
  m.url = "https://quillimar.example/windows/Quillimar-build6.exe";
  m.size = 7'340'032;
  m.sha256 = std::string(64, 'a');
  m.signature = std::string(128, 'b');
  return m;
}

// The person asks for a check on the Settings screen and it finds the newer build.
std::vector<Step> update_found() {
  return {menu(desktop::ids::menu_settings), press(desktop::settings_ids::update_button),
          desktop::update::UpdateNews{desktop::update::CheckFinished{newer_build()}}};
}

// The newer one, shown first, is a link.
Step two_messages_arrive() {
  return engine::EngineEvent{engine::event::MessagesArrived{
      phone,
      {"Dinner at eight? I booked the table by the river, the one with the lanterns.",
       "https://maps.example.org/place/river-lanterns"}}};
}

// The engine's sentence for a failed attempt, in the language of the scene.
Step problem(const char* key, std::string reason) {
  return engine::EngineEvent{engine::event::Problem{
      i18n::filled_text_for(key, {{"e", std::move(reason)}, {"name", std::string(i18n::text_for("core_the_phone"))}})}};
}

std::vector<Step> then(std::vector<Step> steps, std::initializer_list<Step> more) {
  steps.insert(steps.end(), more);
  return steps;
}

std::vector<Scene> make_scenes() {
  namespace cid = desktop::connect_ids;
  namespace sid = desktop::settings_ids;
  const std::vector<Step> qr = {menu(desktop::ids::show_code), status(showing_code())};
  const std::vector<Step> scan = {menu(desktop::ids::scan), camera_ended(desktop::camera::Outcome::no_camera)};
  return {
      {"home-idle", {open_home()}, Picture::main_window},
      {"home-connected", {status(two_files_queued()), open_home()}, Picture::main_window},
      {"tray-menu", {status(two_files_queued())}, Picture::tray_menu},
      {"progress-sending", {status(sending())}, Picture::progress_window},
      {"progress-done", {status(sending()), status(connected())}, Picture::progress_window},
      {"qr-code", qr, Picture::main_window, pc_code_link()},
      {"qr-code-typed", then(qr, {press(cid::show_typed_code)})},
      {"qr-firewall", then(qr, {firewall_blocks_public_networks()})},
      {"qr-code-failed", {menu(desktop::ids::show_code), problem("core_problem_host", "error 0x80070005")}},
      {"scan-no-camera", scan},
      {"scan-join-failed",
       then(scan, {press(cid::type_code), Typed{cid::code_box, "HJ4W-N7QA"},
                   problem("core_problem_join", "error 1168")})},
      {"scan-typing", then(scan, {press(cid::type_code), Typed{cid::code_box, "7KQ4-M"}})},
      {"scan-joining", {menu(desktop::ids::scan), camera_read(phone_code_link()), status(joining())}},
      {"settings-default", {menu(desktop::ids::menu_settings)}},
      {"settings-language", {open_home(), press(desktop::ids::language_button)}},
      {"settings-update-available", update_found()},
      {"settings-downloading",
       then(update_found(), {press(sid::update_button), desktop::update::UpdateNews{desktop::update::DownloadProgress{45}}})},
      {"settings-check-failed",
       {menu(desktop::ids::menu_settings), press(sid::update_button),
        desktop::update::UpdateNews{desktop::update::CheckFailed{"quillimar.example answered 503"}}}},
      {"messages", {two_messages_arrive()}},
  };
}

}  // namespace

const std::vector<Scene>& all_scenes() {
  static const std::vector<Scene> scenes = make_scenes();
  return scenes;
}

const Scene* find_scene(std::string_view name) {
  for (const Scene& scene : all_scenes())
    if (scene.name == name) return &scene;
  return nullptr;
}

desktop::UiEvent deliver(const Step& step, desktop::UiState& state, desktop::Toolkit& toolkit) {
  struct Deliver {
    desktop::UiState& state;
    desktop::Toolkit& toolkit;
    desktop::UiEvent operator()(const engine::EngineEvent& e) const {
      state.engine_events->push(e);
      return desktop::ui_event::EngineEvents{};
    }
    desktop::UiEvent operator()(const desktop::UiEvent& e) const { return e; }
    desktop::UiEvent operator()(const desktop::camera::CameraNews& news) const {
      state.connect.camera_news->push(news);
      return desktop::ui_event::CameraNews{};
    }
    desktop::UiEvent operator()(const desktop::firewall::FirewallNews& news) const {
      state.connect.firewall_news->push(news);
      return desktop::ui_event::FirewallNews{};
    }
    desktop::UiEvent operator()(const desktop::update::UpdateNews& news) const {
      state.update.news->push(news);
      return desktop::ui_event::UpdateNews{};
    }
    desktop::UiEvent operator()(const Typed& typed) const {
      toolkit.set_text_with_caret(typed.control, typed.text, typed.text.size());
      return desktop::ui_event::CodeEdited{};
    }
  };
  return std::visit(Deliver{state, toolkit}, step);
}

}  // namespace quillimar::scenes
