// handle_ui_event: one queued event at a time, on the UI thread.
#include <type_traits>

#include "core/i18n/i18n.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/ids.h"
#include "desktop/screens/messages_screen.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/status/status_line.h"
#include "desktop/ui_actions.h"
#include "desktop/updates/update_runner.h"

namespace quillimar::desktop {

namespace {

after::PickFiles pick(PickKind kind, const char* title_key, WindowId owner) {
  return {kind, std::string(i18n::text_for(title_key)), owner, std::nullopt};
}

// Commands that the Home screen and the tray menu share.
AfterAction run_shared_command(UiState& state, Toolkit& toolkit, int id, WindowId owner) {
  switch (id) {
    case ids::show_code: open_qr_screen(state, toolkit); break;
    case ids::scan: open_scan_screen(state, toolkit); break;
    case ids::send_files: return pick(PickKind::files, "win_pick_files", owner);
    case ids::send_folder: return pick(PickKind::folders, "win_pick_folder", owner);
    case ids::send_text: send_copied_text(state, toolkit); break;
    case ids::send_queue: send(state, engine::command::SendQueue{}); break;
    case ids::clear_queue: send(state, engine::command::ClearQueue{}); break;
    case ids::disconnect: send(state, engine::command::Disconnect{}); break;
    case ids::open_received: open_received(state, toolkit); break;
    default: break;
  }
  return after::Nothing{};
}

void hide_progress(UiState& state, Toolkit& toolkit) {
  if (state.status.transfer) state.user_hid_progress = true;
  toolkit.close_progress();
  state.progress = ProgressState::closed;
}

AfterAction on_command(UiState& state, Toolkit& toolkit, const ui_event::Command& c) {
  if (toolkit.is_progress_window(c.window)) {
    if (c.id == ids::hide) hide_progress(state, toolkit);
    if (c.id == ids::close_or_install) send(state, engine::command::CancelTransfer{});
    return after::Nothing{};
  }
  if (auto action = connect_screen_command(state, toolkit, c.id)) return *action;
  if (state.settings_screen) return settings_command(state, toolkit, c.id);
  if (state.messages_screen) {
    messages_command(state, toolkit, c.id);
    return after::Nothing{};
  }
  switch (c.id) {
    case ids::close_or_install: close_main_window_by_hand(state, toolkit); return after::Nothing{};
    case ids::settings_or_messages: open_settings(state, toolkit, false); return after::Nothing{};
    case ids::language_button: open_settings(state, toolkit, true); return after::Nothing{};
    default: return run_shared_command(state, toolkit, c.id, toolkit.main_window());
  }
}

AfterAction on_menu(UiState& state, Toolkit& toolkit, int id) {
  switch (id) {
    case ids::open_home:
    case ids::queue_line: open_home(state, toolkit, true); return after::Nothing{};
    case ids::close_or_install: install_ready_update(state, toolkit); return after::Nothing{};
    case ids::settings_or_messages: open_messages(state, toolkit, true); return after::Nothing{};
    case ids::menu_settings: open_settings(state, toolkit, false); return after::Nothing{};
    case ids::quit: quit(state, toolkit); return after::Nothing{};
    default: {
      const WindowId owner = toolkit.main_window_visible() ? toolkit.main_window() : toolkit.tray_window();
      return run_shared_command(state, toolkit, id, owner);
    }
  }
}

AfterAction on_tray_icon(UiState& state, Toolkit& toolkit, const ui_event::TrayIcon& icon) {
  switch (icon.code) {
    case tray_select:
    case tray_key_select: open_home(state, toolkit, true); break;
    case tray_context_menu: {
      const MenuFacts facts{state.update.ready.has_value(), state.update.installing, !updates_itself(state), !state.messages.empty(),
                            i18n::current_layout().right_to_left};
      return after::PopupMenu{tray_menu(state.status, facts), icon.x, icon.y, facts.right_to_left};
    }
    case tray_balloon_click:
      switch (state.notify_click) {
        case NotifyClick::nothing: break;
        case NotifyClick::open_received: open_received(state, toolkit); break;
        case NotifyClick::open_messages: open_messages(state, toolkit, true); break;
        case NotifyClick::install_update: install_ready_update(state, toolkit); break;
      }
      break;
    default: break;
  }
  return after::Nothing{};
}

void on_timer(UiState& state, Toolkit& toolkit, int id) {
  switch (static_cast<TimerId>(id)) {
    case TimerId::close_progress:
      if (!state.status.transfer && state.progress != ProgressState::closed) {
        toolkit.close_progress();
        state.progress = ProgressState::closed;
      }
      break;
    case TimerId::quit_deadline: finish_quitting(toolkit); break;
    case TimerId::update_check: update_timer_fired(state, toolkit); break;
    case TimerId::firewall_recheck: start_firewall_check(state); break;
    case TimerId::held_qr_problem: show_held_qr_problem(state, toolkit); break;
  }
}

void on_close(UiState& state, Toolkit& toolkit, WindowId window) {
  if (toolkit.is_progress_window(window)) {
    hide_progress(state, toolkit);
  } else {
    close_main_window_by_hand(state, toolkit);
  }
}

}  // namespace

AfterAction handle_ui_event(UiState& state, Toolkit& toolkit, UiEvent event) {
  return std::visit(
      [&](auto& e) -> AfterAction {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ui_event::EngineEvents>) {
          react_to_engine_events(state, toolkit);
        } else if constexpr (std::is_same_v<E, ui_event::TrayIcon>) {
          return on_tray_icon(state, toolkit, e);
        } else if constexpr (std::is_same_v<E, ui_event::Command>) {
          return on_command(state, toolkit, e);
        } else if constexpr (std::is_same_v<E, ui_event::MenuChosen>) {
          return on_menu(state, toolkit, e.id);
        } else if constexpr (std::is_same_v<E, ui_event::Picked>) {
          const bool sendable = e.kind == PickKind::files || e.kind == PickKind::folders;
          if (sendable && !e.paths.empty()) send(state, engine::command::SendPaths{std::move(e.paths)});
          if (e.kind == PickKind::download_folder) settings_folder_picked(state, toolkit, e.paths);
          if (e.kind == PickKind::picture && !e.paths.empty()) on_picture_picked(state, toolkit, e.paths.front());
        } else if constexpr (std::is_same_v<E, ui_event::CloseWindow>) {
          on_close(state, toolkit, e.window);
        } else if constexpr (std::is_same_v<E, ui_event::DpiChanged>) {
          toolkit.dpi_changed(e.window);
        } else if constexpr (std::is_same_v<E, ui_event::Arguments>) {
          act_on_arguments(state, toolkit, e.arguments, false);
        } else if constexpr (std::is_same_v<E, ui_event::TaskbarCreated>) {
          add_tray_icon(state, toolkit);
        } else if constexpr (std::is_same_v<E, ui_event::Timer>) {
          on_timer(state, toolkit, e.id);
        } else if constexpr (std::is_same_v<E, ui_event::SessionEnding>) {
          // At sign-out Windows ends the program itself; an installer that asks it to close
          // the same way waits for it to end on its own.
          toolkit.remove_tray_icon();
          quit(state, toolkit);
        } else if constexpr (std::is_same_v<E, ui_event::UpdateNews>) {
          react_to_update_news(state, toolkit);
        } else if constexpr (std::is_same_v<E, ui_event::CameraNews>) {
          on_camera_news(state, toolkit);
        } else if constexpr (std::is_same_v<E, ui_event::CodeEdited>) {
          on_code_edited(state, toolkit);
        } else if constexpr (std::is_same_v<E, ui_event::FirewallNews>) {
          on_firewall_news(state, toolkit);
        }
        return after::Nothing{};
      },
      event);
}

}  // namespace quillimar::desktop
