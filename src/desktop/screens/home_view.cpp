#include "desktop/screens/home_view.h"

#include "core/i18n/i18n.h"
#include "desktop/ids.h"
#include "desktop/status/status_line.h"

namespace quillimar::desktop {

namespace {
std::string text(std::string_view key) { return std::string(i18n::text_for(key)); }
constexpr const char* product_name = "Quillimar\u2122";
}  // namespace

std::string language_button_text(std::string_view tag) {
  const i18n::Language* language = i18n::find_language(tag);
  return std::string(language != nullptr ? language->name : i18n::find_language("en")->name);
}

std::vector<ControlView> home_view(const engine::StatusSnapshot& status, const std::string& language_name,
                                   Edition edition) {
  using engine::Phase;
  const Phase phase = status.phase;
  const bool idle = phase == Phase::Idle;
  const bool linked = connected_or_reconnecting(phase);
  const bool queued = !queue_empty(status);
  const std::string what = queue_phrase(status);
  // The Linux edition's window takes files dropped on it: while connected its line says so.
  const bool drop_hint = edition == Edition::linux_desktop && linked;
  return {
      {ids::app_icon, true, {}},
      {ids::title, true, product_name},
      {ids::tagline, true, text("win_home_tagline")},
      {ids::status_line, true, status_line(status)},
      {ids::how_text, idle || drop_hint, text(drop_hint ? "lin_home_drop" : "win_home_how")},
      {ids::show_code, below_connected(phase), text("win_home_create")},
      {ids::scan, below_connected(phase), text("win_home_scan")},
      {ids::send_files, linked, text("win_menu_send_files")},
      {ids::send_folder, linked, text("win_menu_send_folder")},
      {ids::send_text, linked, text("win_menu_send_text")},
      {ids::disconnect, !idle, text(connecting(phase) ? "win_cancel" : "win_disconnect")},
      {ids::queue_text, queued,
       queued ? i18n::filled_text_for(below_connected(phase) ? "win_home_queue_waiting" : "win_home_queue",
                                      {{"what", what}})
              : std::string()},
      {ids::send_queue, linked && status.paused && queued, text("win_home_send_queue")},
      {ids::clear_queue, queued, text("win_menu_clear_queue")},
      {ids::tray_note, true, text("win_home_tray")},
      {ids::settings_or_messages, true, text("win_settings")},
      {ids::open_received, true, text("win_open_received")},
      {ids::language_button, true, language_name},
  };
}

bool home_needs_layout(const engine::StatusSnapshot& before, const engine::StatusSnapshot& now) {
  return before.phase != now.phase || queue_empty(before) != queue_empty(now) || before.paused != now.paused;
}

}  // namespace quillimar::desktop
