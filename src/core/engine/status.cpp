#include "core/engine/engine.h"

namespace quillimar::engine {

namespace {
constexpr auto sample_lifetime = std::chrono::seconds(3);
constexpr auto newest_sample_limit = std::chrono::seconds(2);
constexpr double min_sample_span_seconds = 0.3;
}  // namespace

const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::Idle: return "Idle";
    case Phase::ShowingCode: return "ShowingCode";
    case Phase::Joining: return "Joining";
    case Phase::Connected: return "Connected";
    case Phase::Reconnecting: return "Reconnecting";
  }
  return "?";
}

bool only_progress_differs(const StatusSnapshot& a, const StatusSnapshot& b) {
  if (!a.transfer || !b.transfer) return false;
  StatusSnapshot left = a;
  StatusSnapshot right = b;
  for (TransferStatus* t : {&*left.transfer, &*right.transfer}) {
    t->item_name.clear();
    t->item_number = 0;
    t->bytes_done = 0;
    t->speed_mb_per_s = 0;
  }
  return left == right;
}

void SpeedSamples::add(Instant at, std::uint64_t bytes) {
  while (!samples_.empty() && at - samples_.front().first >= sample_lifetime) samples_.pop_front();
  samples_.emplace_back(at, bytes);
}

double SpeedSamples::mb_per_second(Instant now) const {
  if (samples_.empty()) return 0;
  const auto& [newest_at, newest_bytes] = samples_.back();
  const auto& [oldest_at, oldest_bytes] = samples_.front();
  if (now - newest_at >= newest_sample_limit) return 0;
  const double span = seconds_between(oldest_at, newest_at);
  if (span <= min_sample_span_seconds || newest_bytes < oldest_bytes) return 0;
  return static_cast<double>(newest_bytes - oldest_bytes) / 1'000'000.0 / span;
}

Deadline SpeedSamples::changes_at(Instant now) const {
  if (mb_per_second(now) == 0) return std::nullopt;
  return samples_.back().first + newest_sample_limit;
}

StatusSnapshot Engine::snapshot(Instant at) const {
  StatusSnapshot s;
  s.peer_name = session_.peer_name_or_default();
  s.status_line = session_.status_line();
  s.phase = session_.phase();
  connecting_.fill_status(s);
  sending_.fill_queue_status(s);
  s.transfer = sending_.status(at, reconnecting_.active());
  if (!s.transfer) s.transfer = receiving_.status(at, reconnecting_.active());
  return s;
}

void Engine::publish_status(Instant at) {
  StatusSnapshot s = snapshot(at);
  status_due_.reset();
  if (s.transfer) {
    status_due_ = s.transfer->direction == Direction::sending ? sending_.speed_changes_at(at)
                                                              : receiving_.speed_changes_at(at);
  }
  if (last_published_) {
    if (s == *last_published_) return;
    if (only_progress_differs(s, *last_published_) && at - last_published_at_ < progress_publish_every) {
      status_due_ = last_published_at_ + progress_publish_every;
      return;
    }
  }
  last_published_ = s;
  last_published_at_ = at;
  emit(event::Status{std::move(s)});
}

}  // namespace quillimar::engine
