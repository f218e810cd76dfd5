// What the two connect screens share: opening over another screen, closing, and where the
// engine's news goes while one of them is shown.
#include "desktop/screens/connect_actions.h"
#include "desktop/status/status_line.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

void leave_connect_screen(UiState& state) {
  stop_camera(state);
  state.connect.shown = ConnectScreen::none;
}

bool closing_cancels_connecting(const UiState& state) {
  const engine::Phase phase = state.status.phase;
  return phase == engine::Phase::ShowingCode ||
         (state.connect.shown == ConnectScreen::scan && phase == engine::Phase::Joining);
}

void close_connect_screen(UiState& state, Toolkit& toolkit) {
  if (!state.connect.reused) return close_main_window(state, toolkit);
  if (closing_cancels_connecting(state)) send(state, engine::command::CancelConnecting{});
  leave_connect_screen(state);
  open_home(state, toolkit, true);
}

std::optional<AfterAction> connect_screen_command(UiState& state, Toolkit& toolkit, int id) {
  switch (state.connect.shown) {
    case ConnectScreen::qr_code: return qr_screen_command(state, toolkit, id);
    case ConnectScreen::scan: return scan_screen_command(state, toolkit, id);
    case ConnectScreen::none: break;
  }
  return std::nullopt;
}

void connect_screens_on_status(UiState& state, Toolkit& toolkit, const engine::StatusSnapshot& before) {
  if (state.status.firewall_hint && !before.firewall_hint) start_firewall_check(state);
  const ConnectScreen shown = state.connect.shown;
  if (shown == ConnectScreen::none) return;
  if (state.status.phase == engine::Phase::Connected && before.phase != engine::Phase::Connected) {
    const bool activate = toolkit.main_window_is_foreground();
    leave_connect_screen(state);
    open_home(state, toolkit, activate);
    return;
  }
  if (shown == ConnectScreen::qr_code) update_qr_screen(state, toolkit);
  if (shown == ConnectScreen::scan) update_scan_screen(state, toolkit);
}

bool show_problem_on_connect_screen(UiState& state, Toolkit& toolkit, const std::string& text) {
  switch (state.connect.shown) {
    case ConnectScreen::qr_code: show_problem_on_qr_screen(state, toolkit, text); return true;
    case ConnectScreen::scan: show_problem_on_scan_screen(state, toolkit, text); return true;
    case ConnectScreen::none: break;
  }
  return false;
}

}  // namespace quillimar::desktop
