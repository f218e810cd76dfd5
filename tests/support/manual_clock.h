#pragma once
// A clock that moves only when a test steps it. Threads waiting on it wake when their
// deadline is reached by a step.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/clock.h"

namespace quillimar::testing {

class ManualClock final : public Clock {
 public:
  Instant now() const override;
  std::uint64_t unix_seconds() const override;
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                  const std::function<bool()>& ready) override;

  // Moves time on (Unix seconds by the whole seconds of the step) and wakes every waiter.
  void advance(Duration step);
  void set_unix_seconds(std::uint64_t s);
  // Blocks until at least n threads wait on this clock (or the real-time limit passes).
  bool wait_for_waiters(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  struct Waiter {
    std::condition_variable* cv;
    std::mutex* mutex;
  };
  mutable std::mutex mutex_;
  std::condition_variable waiters_changed_;
  Instant now_ = Instant{} + std::chrono::hours(1);
  std::uint64_t unix_ = 1'800'000'000;
  std::vector<Waiter> waiters_;
};

}  // namespace quillimar::testing
