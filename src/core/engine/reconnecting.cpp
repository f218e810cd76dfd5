#include "core/engine/reconnecting.h"

#include <algorithm>

namespace quillimar::engine {

void Reconnecting::begin() {
  const Instant now = session_.now();
  state_ = State{now, 0, now + first_attempt_after, false};
}

ReconnectStep Reconnecting::check_timers(Instant at, bool may_attempt) {
  if (!state_) return ReconnectStep::none;
  if (at - state_->lost_at > reconnect_give_up) {
    session_.log("Gave up reconnecting");
    return ReconnectStep::give_up;
  }
  if (!may_start_attempt(may_attempt) || at < state_->next_attempt) return ReconnectStep::none;
  return start_attempt() ? ReconnectStep::rejoin : ReconnectStep::none;
}

Deadline Reconnecting::next_deadline(bool may_attempt) const {
  if (!state_) return std::nullopt;
  const Instant give_up = once_past(state_->lost_at, reconnect_give_up);
  return may_start_attempt(may_attempt) ? std::min(give_up, state_->next_attempt) : give_up;
}

bool Reconnecting::may_start_attempt(bool may_attempt) const {
  // The side that showed the code keeps its network up; the phone comes back to it.
  return may_attempt && !state_->attempt_running && !state_->join_worker_out;
}

bool Reconnecting::start_attempt() {
  State& s = *state_;
  ++s.attempts;
  s.attempt_running = true;
  const std::string attempt = "Reconnecting (attempt " + std::to_string(s.attempts) + "): ";
  if (last_address_ && s.attempts % rejoin_every != 0) {
    session_.log(attempt + "connecting to " + last_address_->host);
    session_.workers().start_connect(session_.number(), last_address_->host, last_address_->port, false);
    return false;
  }
  session_.log(attempt + "joining the phone's network again");
  s.join_worker_out = true;
  return true;
}

void Reconnecting::attempt_failed(Duration retry_after) {
  if (!state_) return;
  state_->attempt_running = false;
  state_->next_attempt = session_.now() + retry_after;
}

void Reconnecting::connect_returned() {
  if (state_) state_->attempt_running = false;
}

// Needs a reconnection under way. The count stops one short of a multiple of rejoin_every, and
// start_attempt adds the last one: 1 becomes 3, then 4; 4 becomes 7, then 8.
void Reconnecting::rejoin_now() {
  // Straight on with a rejoin: the phone may have moved to another address.
  state_->attempts += rejoin_every - state_->attempts % rejoin_every - 1;
  start_attempt();
}

void Reconnecting::join_returned() {
  if (state_) state_->join_worker_out = false;
}

void Reconnecting::back() {
  if (!state_) return;
  session_.log("RECONNECTED after " + one_decimal(seconds_between(state_->lost_at, session_.now())) + "s");
  state_.reset();
}

void Reconnecting::session_ended() {
  state_.reset();
  // back() keeps the address for the next loss; here it goes with the session.
  last_address_.reset();
}

}  // namespace quillimar::engine
