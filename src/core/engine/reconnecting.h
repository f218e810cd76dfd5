#pragma once
// Getting the phone back after the session link was lost: tries on a timer, straight to the
// phone's last address or by joining its network again, until the give-up time.
#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/deadline.h"
#include "core/engine/session.h"

namespace quillimar::engine {

inline constexpr std::chrono::seconds reconnect_give_up{600};
inline constexpr std::chrono::seconds first_attempt_after{1};
inline constexpr std::chrono::seconds attempt_after_early_close{3};
inline constexpr std::chrono::seconds attempt_after_failed_join{5};
// Every this-many-th attempt rejoins the phone's network instead of connecting straight.
inline constexpr std::uint32_t rejoin_every = 4;

struct PhoneAddress {
  std::string host;
  std::uint16_t port = 0;
};

// What a timer asks of the engine.
enum class ReconnectStep {
  none,
  rejoin,   // leave the phone's network and join it again
  give_up,  // end the session
};

class Reconnecting {
 public:
  explicit Reconnecting(Session& session) : session_(session) {}

  void begin();
  bool active() const { return state_.has_value(); }
  // may_attempt: this PC is the joining side and nothing else is connecting just now.
  ReconnectStep check_timers(Instant now, bool may_attempt);
  Deadline next_deadline(bool may_attempt) const;
  // The attempt under way failed; the next one waits this long.
  void attempt_failed(Duration retry_after);
  // A connect came back; one that failed goes straight on with a rejoin.
  void connect_returned();
  // The attempt under way becomes a rejoin, which the caller starts.
  void rejoin_now();
  // A join worker of this session came back.
  void join_returned();
  // The phone is back: logs how long it took.
  void back();
  // Where a lost phone is tried first.
  void remember(PhoneAddress address) { last_address_ = std::move(address); }
  void session_ended();

 private:
  struct State {
    Instant lost_at{};
    std::uint32_t attempts = 0;
    Instant next_attempt{};
    bool attempt_running = false;
    // A join given up on may still finish; the next one waits for it, so results don't cross.
    bool join_worker_out = false;
  };
  bool may_start_attempt(bool may_attempt) const;
  // True when the attempt is a rejoin, which the engine starts.
  bool start_attempt();

  Session& session_;
  std::optional<State> state_;
  std::optional<PhoneAddress> last_address_;
};

}  // namespace quillimar::engine
