// The QR code screen: the engine's code link drawn as a QR code, the typed code on request.
#include "core/i18n/i18n.h"
#include "core/qrcode/qrcode.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/status/status_line.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

namespace {

namespace id = connect_ids;

std::string text(const char* key) { return std::string(i18n::text_for(key)); }

std::vector<ScreenControl> qr_controls(Edition edition) {
  using K = ControlKind;
  using F = FontRole;
  return {
      control(id::heading, K::text, F::heading, text("win_qr_heading"), true),
      control(id::body, K::text, F::body, text("win_qr_body"), true),
      control(id::picture, K::picture, F::body, text("win_qr_setting_up"), true),
      control(id::status, K::centred_text, F::semibold, {}, false),
      control(id::show_typed_code, K::button, F::body, text("win_qr_show_code"), false),
      control(id::code_hint, K::centred_text, F::body, text("win_qr_code_hint"), false),
      control(id::typed_code, K::centred_text, F::title, {}, false),
      control(id::problem, K::text, F::body, {}, false),
      control(id::firewall_line, K::text, F::body, {}, false),
      control(id::allow, K::button, F::body, text("win_firewall_allow"), false),
      control(id::label, K::text, F::body, {}, false),
      control(id::note_qr, K::text, F::small, text(edition == Edition::linux_desktop ? "lin_qr_note" : "win_qr_note"), true),
      control(id::try_again, K::button, F::body, text("win_try_again"), false),
      control(id::close, K::button, F::body, text("win_cancel"), true),
  };
}

void show_typed_code_controls(const QrScreenState& qr, std::vector<ControlChange>& changes) {
  const bool has_code = qr.drawn_link && qr.typed_code && !qr.typed_code->empty();
  changes.push_back(ControlChange(id::show_typed_code).with_shown(has_code && !qr.revealed));
  changes.push_back(ControlChange(id::code_hint).with_shown(has_code && qr.revealed));
  changes.push_back(ControlChange(id::typed_code).with_shown(has_code && qr.revealed));
}

// No problem shown: the body text back, Try again hidden, Close says Cancel.
void no_problem(std::vector<ControlChange>& changes) {
  changes.push_back(ControlChange(id::body).with_shown(true));
  changes.push_back(ControlChange(id::problem).with_shown(false));
  changes.push_back(ControlChange(id::try_again).with_shown(false));
  changes.push_back(ControlChange(id::close).with_text(text("win_cancel")));
}

void draw_code(QrScreenState& qr, Toolkit& toolkit, const std::string& link, std::vector<ControlChange>& changes) {
  if (const auto symbol = qrcode::encode(link)) toolkit.set_picture(qrcode::render_image(*symbol), true);
  qr.drawn_link = link;
  show_typed_code_controls(qr, changes);
  no_problem(changes);
}

// Back to "setting up", then the engine is asked for a code.
void try_again(UiState& state, Toolkit& toolkit) {
  QrScreenState& qr = state.connect.qr;
  toolkit.set_picture_text(text("win_qr_setting_up"));
  qr.drawn_link.reset();
  qr.revealed = false;
  qr.tried_again = state.connect.clock->now();
  std::vector<ControlChange> changes;
  no_problem(changes);
  show_typed_code_controls(qr, changes);
  toolkit.update_screen(changes, true);
  send(state, engine::command::ShowCode{});
}

}  // namespace

void update_qr_screen(UiState& state, Toolkit& toolkit) {
  QrScreenState& qr = state.connect.qr;
  const engine::StatusSnapshot& status = state.status;
  std::vector<ControlChange> changes;
  const bool drew = status.code_link && status.code_link != qr.drawn_link;
  if (drew) {
    qr.typed_code = status.typed_code;
    if (qr.typed_code) changes.push_back(ControlChange(id::typed_code).with_text(*qr.typed_code));
    draw_code(qr, toolkit, *status.code_link, changes);
  }
  if (status.typed_code != qr.typed_code) {
    qr.typed_code = status.typed_code;
    changes.push_back(ControlChange(id::typed_code).with_text(qr.typed_code.value_or("")));
    show_typed_code_controls(qr, changes);
  }
  if (status.phase == engine::Phase::ShowingCode) {
    const std::string& line = status.status_line;
    if (line != qr.status_text) {
      qr.status_text = line;
      changes.push_back(ControlChange(id::status).with_text(line).with_shown(!line.empty()));
    }
  }
  if (!changes.empty()) toolkit.update_screen(changes, true);
  // The firewall note names the port of the code now shown.
  if (drew && state.edition == Edition::linux_desktop) show_network_notes(state, toolkit);
}

void open_qr_screen(UiState& state, Toolkit& toolkit) {
  ConnectScreens& connect = state.connect;
  if (connect.shown == ConnectScreen::qr_code) {
    toolkit.bring_main_window_to_front();
    return;
  }
  leave_connect_screen(state);
  connect.reused = toolkit.main_window_visible();
  toolkit.show_screen({ScreenKind::qr_code, text("win_qr_window"), qr_controls(state.edition)}, true);
  state.home_shows.reset();
  connect.shown = ConnectScreen::qr_code;
  connect.qr = {};
  if (state.status.phase == engine::Phase::ShowingCode) {
    update_qr_screen(state, toolkit);
  } else {
    send(state, engine::command::ShowCode{});
  }
  connect.firewall.allowed_just_now = false;
  connect.firewall.failure_text.clear();
  refresh_firewall_line(state, toolkit);
  start_firewall_check(state);
}

void show_problem_on_qr_screen(UiState& state, Toolkit& toolkit, const std::string& problem) {
  QrScreenState& qr = state.connect.qr;
  if (qr.tried_again) {
    const auto seen = state.connect.clock->now() - *qr.tried_again;
    if (seen < setting_up_seen_for) {
      if (!qr.held_problem)
        toolkit.set_timer(TimerId::held_qr_problem,
                          std::chrono::ceil<std::chrono::milliseconds>(setting_up_seen_for - seen));
      qr.held_problem = problem;
      return;
    }
  }
  qr.tried_again.reset();
  qr.held_problem.reset();
  std::vector<ControlChange> changes{
      ControlChange(id::body).with_shown(false),
      ControlChange(id::problem).with_text(problem).with_shown(true),
      ControlChange(id::try_again).with_shown(true),
      ControlChange(id::close).with_text(text("win_close")),
      ControlChange(id::status).with_text("").with_shown(false),
  };
  qr.status_text.clear();
  toolkit.set_picture_text(text("win_qr_failed"));
  qr.drawn_link.reset();
  show_typed_code_controls(qr, changes);
  toolkit.update_screen(changes, true);
}

void show_held_qr_problem(UiState& state, Toolkit& toolkit) {
  QrScreenState& qr = state.connect.qr;
  if (state.connect.shown != ConnectScreen::qr_code || !qr.held_problem) return;
  const std::string problem = *qr.held_problem;
  qr.tried_again.reset();
  show_problem_on_qr_screen(state, toolkit, problem);
}

std::optional<AfterAction> qr_screen_command(UiState& state, Toolkit& toolkit, int command) {
  switch (command) {
    case id::show_typed_code: {
      state.connect.qr.revealed = true;
      std::vector<ControlChange> changes;
      show_typed_code_controls(state.connect.qr, changes);
      toolkit.update_screen(changes, true);
      break;
    }
    case id::try_again: try_again(state, toolkit); break;
    case id::allow: ask_to_allow_through_firewall(state, toolkit); break;
    case id::close: close_connect_screen(state, toolkit); break;
    default: return std::nullopt;
  }
  return after::Nothing{};
}

}  // namespace quillimar::desktop
