// What the engine tells its fast switch and what it carries out for it: only the engine reaches
// connecting, reconnecting and the loss of the session link.
#include "core/engine/engine.h"
#include "core/qr/code_link.h"

namespace quillimar::engine {

SwitchFacts Engine::switch_facts() const {
  SwitchFacts f;
  f.hosting = connecting_.hosting();
  f.connected = session_.phase() == Phase::Connected;
  f.reconnecting = reconnecting_.active();
  f.checks_pending = connecting_.checks_pending();
  f.leaving = goodbye_at_.has_value() || peer_leaving_;
  f.transferring = sending_.active() || receiving_.active();
  f.queued_bytes = sending_.queued_bytes();
  f.own_network = connecting_.own_network();
  return f;
}

void Engine::carry_out(SwitchStep step) {
  if (step.moved) {
    connecting_.moved_to(step.moved->phone);
    reconnecting_.remember(PhoneAddress{qr::ipv4_text(step.moved->phone_address), step.moved->phone.port});
  }
  if (step.lose_link) session_link_lost(*step.lose_link);
  carry_out(step.next);
}

}  // namespace quillimar::engine
