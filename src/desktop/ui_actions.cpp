// The handler's shared steps: tray icon and tooltip, balloons, Home, received files, the
// clipboard, arguments and quitting.
#include "core/i18n/i18n.h"
#include "core/text/utf8.h"
#include "desktop/arguments.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/status/status_line.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

void send(UiState& state, engine::EngineCommand command) { state.commands.send(engine::EngineMessage{std::move(command)}); }

void update_tip(UiState& state, Toolkit& toolkit) {
  std::u16string tip = tooltip_text(status_line(state.status));
  if (tip == state.last_tip) return;
  state.last_tip = tip;
  toolkit.set_tip(tip);
}

void add_tray_icon(UiState& state, Toolkit& toolkit) {
  engine::StatusSnapshot idle;
  toolkit.add_tray_icon(tooltip_text(status_line(idle)));
  state.last_tip.clear();
  update_tip(state, toolkit);
}

void notify(UiState& state, Toolkit& toolkit, std::string_view title, std::string_view body, NotifyClick click) {
  toolkit.show_balloon(balloon_texts(title, body));
  state.notify_click = click;
}

std::vector<ControlView> home_controls(const UiState& state) {
  return home_view(state.status, language_button_text(i18n::current_language()), state.edition);
}

void open_home(UiState& state, Toolkit& toolkit, bool activate) {
  if (state.home_shows) {
    if (activate) toolkit.bring_main_window_to_front();
    return;
  }
  forget_screens(state);
  leave_connect_screen(state);
  toolkit.show_home(home_controls(state), activate);
  state.home_shows = state.status;
}

void update_home(UiState& state, Toolkit& toolkit) {
  if (!state.home_shows || *state.home_shows == state.status) return;
  const bool relayout = home_needs_layout(*state.home_shows, state.status);
  toolkit.update_home(home_controls(state), relayout);
  state.home_shows = state.status;
}

bool updates_itself(const UiState& state) { return !state.packaged && state.edition == Edition::windows; }

void close_main_window_by_hand(UiState& state, Toolkit& toolkit) {
  close_main_window(state, toolkit);
  // Without a taskbar button a closed window could look like a program that ended.
  if (state.edition != Edition::linux_desktop || !connected_or_reconnecting(state.status.phase)) return;
  notify(state, toolkit, i18n::text_for("lin_still_running_title"),
         i18n::filled_text_for("lin_still_running_body", {{"name", state.status.peer_name}}), NotifyClick::nothing);
}

void close_main_window(UiState& state, Toolkit& toolkit) {
  if (closing_cancels_connecting(state)) send(state, engine::command::CancelConnecting{});
  leave_connect_screen(state);
  toolkit.destroy_main_window();
  forget_screens(state);
}

bool main_window_open(const UiState& state) {
  return state.home_shows || state.settings_screen || state.messages_screen;
}

void forget_screens(UiState& state) {
  state.home_shows.reset();
  state.settings_screen.reset();
  state.messages_screen.reset();
}

void close_screen(UiState& state, Toolkit& toolkit, bool reused) {
  if (reused) {
    open_home(state, toolkit, false);
  } else {
    close_main_window(state, toolkit);
  }
}

void open_received(UiState& state, Toolkit& toolkit) {
  if (state.arrived && toolkit.path_exists(*state.arrived)) {
    toolkit.shell_open(*state.arrived);
    return;
  }
  toolkit.shell_open(state.settings.download_dir);
}

void send_copied_text(UiState& state, Toolkit& toolkit) {
  const std::optional<std::string> copied = toolkit.clipboard_text();
  if (copied && !text::trim_white_space(*copied).empty()) {
    send(state, engine::command::SendText{*copied});
    return;
  }
  notify(state, toolkit, product_title, i18n::text_for("core_nothing_to_send"), NotifyClick::nothing);
}

void act_on_arguments(UiState& state, Toolkit& toolkit, const std::vector<std::string>& arguments, bool at_start) {
  const ArgumentPlan plan = plan_arguments(arguments);
  for (const auto& code : plan.code_links) {
    if (below_connected(state.status.phase)) {
      open_scan_screen(state, toolkit, code);
    } else {
      notify(state, toolkit, product_title, i18n::text_for("win_disconnect_first"), NotifyClick::nothing);
    }
  }
  if (!plan.paths.empty()) send(state, engine::command::SendPaths{plan.paths});
  if (!plan.did_something && !at_start) open_home(state, toolkit, true);
}

void quit(UiState& state, Toolkit& toolkit) {
  state.quitting = true;
  leave_connect_screen(state);
  toolkit.destroy_main_window();
  forget_screens(state);
  toolkit.close_progress();
  state.progress = ProgressState::closed;
  send(state, engine::command::Quit{});
  toolkit.set_timer(TimerId::quit_deadline, quit_deadline);
}

void finish_quitting(Toolkit& toolkit) {
  toolkit.remove_tray_icon();
  toolkit.end_message_loop();
}

}  // namespace quillimar::desktop
