// The QR code screen: the engine's code link drawn as a QR code, the typed code on request.
#include "core/i18n/i18n.h"
#include "core/qrcode/qrcode.h"
#include "win/connect_actions.h"
#include "win/status_line.h"
#include "win/ui_actions.h"

namespace quillimar::win {

namespace {

namespace id = connect_ids;

std::string text(const char* key) { return std::string(i18n::text_for(key)); }

std::vector<ControlSetup> qr_controls() {
  using K = PanelControlKind;
  using F = FontKind;
  return {
      {id::heading, K::text, F::heading, text("win_qr_heading"), true},
      {id::body, K::text, F::body, text("win_qr_body"), true},
      {id::picture, K::picture, F::body, text("win_qr_setting_up"), true},
      {id::status, K::centred_text, F::semibold, {}, false},
      {id::problem, K::text, F::body, {}, false},
      {id::firewall_line, K::text, F::body, {}, false},
      {id::allow, K::button, F::body, text("win_firewall_allow"), false},
      {id::label, K::text, F::body, {}, false},
      {id::note_qr, K::text, F::small, text("win_qr_note"), true},
      {id::try_again, K::button, F::body, text("win_try_again"), false},
      {id::close, K::button, F::body, text("win_cancel"), true},
      {id::show_typed_code, K::button, F::body, text("win_qr_show_code"), false},
      {id::code_hint, K::centred_text, F::body, text("win_qr_code_hint"), false},
      {id::typed_code, K::centred_text, F::title, {}, false},
  };
}

void show_typed_code_controls(const QrScreenState& qr, Toolkit& toolkit) {
  const bool has_code = qr.drawn_link && qr.typed_code && !qr.typed_code->empty();
  toolkit.show_control(id::show_typed_code, has_code && !qr.revealed);
  toolkit.show_control(id::code_hint, has_code && qr.revealed);
  toolkit.show_control(id::typed_code, has_code && qr.revealed);
}

void draw_code(QrScreenState& qr, Toolkit& toolkit, const std::string& link) {
  if (const auto symbol = qrcode::encode(link)) toolkit.set_picture(qrcode::render_image(*symbol), true);
  qr.drawn_link = link;
  show_typed_code_controls(qr, toolkit);
  toolkit.show_control(id::problem, false);
  toolkit.show_control(id::try_again, false);
  toolkit.set_control_text(id::close, text("win_cancel"));
}

// Back to "setting up", then the engine is asked for a code.
void try_again(UiState& state, Toolkit& toolkit) {
  QrScreenState& qr = state.connect.qr;
  toolkit.set_picture_text(text("win_qr_setting_up"));
  qr.drawn_link.reset();
  qr.revealed = false;
  toolkit.show_control(id::problem, false);
  toolkit.show_control(id::try_again, false);
  toolkit.set_control_text(id::close, text("win_cancel"));
  show_typed_code_controls(qr, toolkit);
  toolkit.lay_out_panel();
  send(state, engine::command::ShowCode{});
}

}  // namespace

void update_qr_screen(UiState& state, Toolkit& toolkit) {
  QrScreenState& qr = state.connect.qr;
  const engine::StatusSnapshot& status = state.status;
  bool relayout = false;
  if (status.code_link && status.code_link != qr.drawn_link) {
    qr.typed_code = status.typed_code;
    if (qr.typed_code) toolkit.set_control_text(id::typed_code, *qr.typed_code);
    draw_code(qr, toolkit, *status.code_link);
    relayout = true;
  }
  if (status.typed_code != qr.typed_code) {
    qr.typed_code = status.typed_code;
    toolkit.set_control_text(id::typed_code, qr.typed_code.value_or(""));
    show_typed_code_controls(qr, toolkit);
    relayout = true;
  }
  if (status.phase == engine::Phase::ShowingCode) {
    const std::string line = status_line(status);
    if (line != qr.status_text) {
      qr.status_text = line;
      toolkit.set_control_text(id::status, line);
      toolkit.show_control(id::status, !line.empty());
      relayout = true;
    }
  }
  if (relayout) toolkit.lay_out_panel();
}

void open_qr_screen(UiState& state, Toolkit& toolkit) {
  ConnectScreens& connect = state.connect;
  if (connect.shown == ConnectScreen::qr_code) {
    toolkit.bring_main_window_to_front();
    return;
  }
  leave_connect_screen(state);
  connect.reused = toolkit.main_window_visible();
  toolkit.show_panel(PanelLayout::qr_code, text("win_qr_window"), qr_controls());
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
  toolkit.set_control_text(id::problem, problem);
  toolkit.show_control(id::problem, true);
  toolkit.show_control(id::try_again, true);
  toolkit.set_control_text(id::close, text("win_close"));
  toolkit.set_control_text(id::status, "");
  toolkit.show_control(id::status, false);
  qr.status_text.clear();
  toolkit.set_picture_text(text("win_qr_failed"));
  qr.drawn_link.reset();
  show_typed_code_controls(qr, toolkit);
  toolkit.lay_out_panel();
}

std::optional<AfterAction> qr_screen_command(UiState& state, Toolkit& toolkit, int command) {
  switch (command) {
    case id::show_typed_code:
      state.connect.qr.revealed = true;
      show_typed_code_controls(state.connect.qr, toolkit);
      toolkit.lay_out_panel();
      break;
    case id::try_again: try_again(state, toolkit); break;
    case id::allow: ask_to_allow_through_firewall(state, toolkit); break;
    case id::close: close_connect_screen(state, toolkit); break;
    default: return std::nullopt;
  }
  return after::Nothing{};
}

}  // namespace quillimar::win
