// What the engine lends its fast switch: the session's facts and the moves only the engine
// may make on its links.
#include "core/engine/engine.h"
#include "core/qr/code_link.h"

namespace quillimar::engine {

FastSwitch::Host::Conditions Engine::conditions() const {
  FastSwitch::Host::Conditions c;
  c.hosting = connecting_.hosting();
  c.connected = session_.phase() == Phase::Connected;
  c.reconnecting = reconnecting_.active();
  c.checks_pending = connecting_.checks_pending();
  c.leaving = goodbye_at_.has_value() || peer_leaving_;
  c.transferring = sending_.active() || receiving_.active();
  return c;
}

void Engine::move_session(std::shared_ptr<link::Link> link, std::uint32_t number, const qr::CodeInfo& phone,
                          std::uint32_t phone_address) {
  std::string peer_name = session_.peer_name();
  std::string peer_version;
  if (session_.link()) {
    peer_name = session_.link()->peer_name;
    peer_version = session_.link()->peer_version;
    session_.link()->link->close_link("moved to the faster link");
  }
  session_.set_link(SessionLink{std::move(link), number, link::Role::scanning, peer_name, peer_version});
  connecting_.moved_to(phone);
  reconnecting_.remember(PhoneAddress{qr::ipv4_text(phone_address), phone.port});
}

void Engine::close_session_link(const std::string& why) {
  if (session_.link()) session_.link()->link->close_link(why);
}

}  // namespace quillimar::engine
