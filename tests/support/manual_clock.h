#pragma once
// A clock that moves only when a test steps it. Threads waiting on it wake when their
// deadline is reached by a step.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/link/clock.h"

namespace quillimar::testing {

class ManualClock final : public link::Clock {
 public:
  time_point now() const override;
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, time_point deadline,
                  const std::function<bool()>& ready) override;

  // Moves time on and wakes every waiter.
  void advance(duration step);
  // Blocks until at least n threads wait on this clock (or the real-time limit passes).
  bool wait_for_waiters(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  struct Waiter {
    std::condition_variable* cv;
    std::mutex* mutex;
  };
  mutable std::mutex mutex_;
  std::condition_variable waiters_changed_;
  time_point now_{};
  std::vector<Waiter> waiters_;
};

}  // namespace quillimar::testing
