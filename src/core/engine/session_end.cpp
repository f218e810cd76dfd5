#include "core/engine/engine.h"

namespace quillimar::engine {

void Engine::end_session(std::optional<std::string> notification) {
  const Phase was = session_.phase();
  const std::string peer = session_.peer_name_or_default();
  fast_switch_.session_ended();
  // The outgoing batch goes back to the front of the queue, paused; the incoming one stops.
  sending_.session_ended();
  carry_out(receiving_.session_ended());

  const bool hosting = connecting_.hosting();
  // Closes the links under check and stops listening.
  connecting_.session_ended();
  if (session_.link()) {
    session_.link()->link->close_link("session ended");
    session_.drop_link();
  }
  if (was != Phase::Idle) {
    if (hosting) {
      session_.workers().take_down_hosting();
    } else {
      session_.workers().leave_network();
    }
  }

  session_.end();
  goodbye_at_.reset();
  peer_leaving_ = false;
  reconnecting_.session_ended();

  if (was == Phase::Connected || was == Phase::Reconnecting) {
    log("Session with \"" + peer + "\" ended");
    if (notification) emit(event::Notify{std::move(*notification), {}, ClickAction::none});
  }
  receiving_.clean_incoming_folder();
}

void Engine::report_problem(const std::string& text) {
  log("QR PROBLEM: " + text);
  end_session(std::nullopt);
  emit(event::Problem{text});
}

}  // namespace quillimar::engine
