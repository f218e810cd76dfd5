#include "core/engine/engine.h"

namespace quillimar::engine {

void Engine::end_session(std::optional<std::string> notification) {
  const Phase was = phase_;
  const std::string peer = peer_name_or_default();
  fast_switch_.session_ended();
  // The outgoing batch goes back to the front of the queue, paused; the incoming one stops.
  sending_.session_ended();
  receiving_.session_ended();

  close_pending_links("session ended");
  if (session_link_) {
    session_link_->link->close_link("session ended");
    session_link_.reset();
  }
  stop_listening();
  if (was != Phase::Idle) {
    if (hosting_) {
      parts_.workers->take_down_hosting();
    } else {
      parts_.workers->leave_network();
    }
  }

  ++session_;
  phase_ = Phase::Idle;
  hosting_ = false;
  shown_.reset();
  listening_port_ = 0;
  join_target_.reset();
  typed_code_ = false;
  status_line_.clear();
  join_in_progress_ = false;
  goodbye_at_.reset();
  connection_arrived_ = false;
  firewall_hint_given_ = false;
  session_state_ = {};
  peer_name_.clear();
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
