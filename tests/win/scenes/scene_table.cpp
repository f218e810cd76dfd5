#include "scene_table.h"

#include "win/ui_state.h"

namespace quillimar::scenes {

namespace {

using engine::Phase;
constexpr const char* phone = "Nadia";

Step open_home() { return win::UiEvent{win::ui_event::TrayIcon{win::tray_select, 0, 0}}; }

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

// Built on connected(), so the phase and peer name stay set during the transfer. The byte counts
// put the item at 40 %: 157,286,400 of 393,216,000.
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

std::vector<Scene> make_scenes() {
  return {
      {"home-idle", {open_home()}, Picture::main_window},
      {"home-connected", {status(two_files_queued()), open_home()}, Picture::main_window},
      {"tray-menu", {status(two_files_queued())}, Picture::tray_menu},
      {"progress-sending", {status(sending())}, Picture::progress_window},
      {"progress-done", {status(sending()), status(connected())}, Picture::progress_window},
  };
}

}  // namespace

const std::vector<Scene>& all_scenes() {
  // Never changed after it is built, so pointers from find_scene stay valid while the director
  // thread plays the scenes.
  static const std::vector<Scene> scenes = make_scenes();
  return scenes;
}

// Needs the exact name and gives null when there is none, which the caller must check. Were two
// scenes to share a name, the first would be found.
const Scene* find_scene(std::string_view name) {
  for (const Scene& scene : all_scenes())
    if (scene.name == name) return &scene;
  return nullptr;
}

}  // namespace quillimar::scenes
