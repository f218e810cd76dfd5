#include "desktop/tray/tray_menu.h"

#include "core/i18n/i18n.h"
#include "desktop/ids.h"
#include "desktop/tray/reading_order.h"
#include "desktop/status/status_line.h"

namespace quillimar::desktop {

namespace {

std::string text(std::string_view key) { return std::string(i18n::text_for(key)); }

// Right-to-left menus read correctly only inside an embedding.
std::string for_menu(std::string text, bool right_to_left) {
  return right_to_left ? right_to_left_embedding(std::move(text)) : text;
}

}  // namespace

std::vector<MenuItem> tray_menu(const engine::StatusSnapshot& status, const MenuFacts& facts) {
  using engine::Phase;
  std::vector<MenuItem> items;
  const auto add = [&](int id, std::string label, bool enabled = true) {
    items.push_back({id, for_menu(std::move(label), facts.right_to_left), enabled, false});
  };
  const auto separator = [&] { items.push_back({}); };

  add(ids::open_home, i18n::filled_text_for("win_tip", {{"status", status_line(status)}}));
  items.back().is_default = true;
  if (facts.update_ready && !facts.packaged) add(ids::close_or_install, text("win_menu_install_update"), !facts.installing);
  separator();
  add(ids::show_code, text("win_menu_create"), below_connected(status.phase));
  add(ids::scan, text("win_menu_scan"), below_connected(status.phase));
  separator();
  add(ids::send_files, text("win_menu_send_files"));
  add(ids::send_folder, text("win_menu_send_folder"));
  add(ids::send_text, text("win_menu_send_text"));
  if (!queue_empty(status)) {
    const char* key = below_connected(status.phase) ? "win_menu_queue_waiting" : "win_menu_queue";
    add(ids::queue_line, i18n::filled_text_for(key, {{"what", queue_phrase(status)}}));
    if (connected_or_reconnecting(status.phase) && status.paused) add(ids::send_queue, text("win_menu_send_queue"));
    add(ids::clear_queue, text("win_menu_clear_queue"));
  }
  separator();
  add(ids::disconnect, text(connecting(status.phase) ? "win_cancel" : "win_disconnect"), status.phase != Phase::Idle);
  add(ids::open_received, text("win_open_received"));
  if (facts.has_messages) add(ids::settings_or_messages, text("win_menu_messages"));
  add(ids::menu_settings, text("win_menu_settings"));
  separator();
  add(ids::quit, text("win_menu_quit"));
  return items;
}

}  // namespace quillimar::desktop
