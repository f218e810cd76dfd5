// Losing the session link and getting the phone back: what the session and its batches do.
#include "core/engine/engine.h"
#include "core/link/message.h"

namespace quillimar::engine {

void Engine::session_link_lost(const std::string& reason) {
  if (!session_.link() || session_.phase() != Phase::Connected || reconnecting_.active()) return;
  const std::string name = session_.link()->peer_name;
  session_.link()->link->close_link(reason);
  if (goodbye_at_) {
    session_.drop_link();
    end_session(words().you_disconnected());
    return;
  }
  if (!session_.keys().established) {
    session_.drop_link();
    log("Lost \"" + name + "\" (" + reason + ")");
    end_session(words().peer_disconnected(name));
    return;
  }
  log("Session link closed (" + reason + ")");
  reconnecting_.begin();
  session_.set_phase(Phase::Reconnecting);
  session_.set_status_line(words().reconnecting(session_.peer_name_or_default()));
  log("Lost \"" + name + "\"; reconnecting");
  // While the old link is still known, so the files it was bringing can be dropped.
  pause_batches();
  session_.drop_link();
}

void Engine::pause_batches() {
  sending_.pause();
  receiving_.pause();
}

void Engine::on_back(const std::string& peer_name) {
  reconnecting_.back();
  emit(event::Notify{words().reconnected(peer_name), {}, ClickAction::none});
  sending_.ask_where_to_carry_on(peer_name);
  receiving_.wait_for_phone(peer_name);
  offer_next_batch();
}

void Engine::on_bye() {
  const std::string name = session_.link()->peer_name;
  peer_leaving_ = true;
  log("\"" + name + "\" is leaving");
  const std::string leaving = words().peer_leaving(session_.peer_name_or_default());
  sending_.stop(reason::disconnected_by_other_phone, leaving, true);
  carry_out(receiving_.stop(reason::disconnected_by_other_phone, leaving, false));
  session_.link()->link->send_message(link::make_message(link::Keyword::BYEOK, {}));
  // Closing at once would drop the answer still queued; the phone closes it soon anyway.
  lingering_.emplace_back(session_.link()->link, now() + linger_time);
  session_.drop_link();
  end_session(words().peer_disconnected(name));
}

void Engine::check_reconnecting(Instant now) {
  switch (reconnecting_.check_timers(now, connecting_.may_reconnect())) {
    case ReconnectStep::rejoin: connecting_.rejoin(); return;
    case ReconnectStep::give_up: end_session(words().gave_up_reconnecting(session_.peer_name_or_default())); return;
    case ReconnectStep::none: return;
  }
}

}  // namespace quillimar::engine
