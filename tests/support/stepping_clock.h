#pragma once
// A clock whose time moves only when the code under test sleeps or waits, for steps that run
// on the test's own thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "core/clock.h"

namespace quillimar::testing {

// Time moves on by each sleep and each wait; actions set for an instant run when it comes.
class SteppingClock final : public Clock {
 public:
  Instant now() const override { return now_; }
  std::uint64_t unix_seconds() const override { return 1'800'000'000; }
  void sleep(Duration length) override;
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                  const std::function<bool()>& ready) override;
  void at(Duration after_start, std::function<void()> action);
  Duration since_start() const { return now_ - start; }
  std::vector<Duration> sleeps;

  const Instant start = Instant{} + std::chrono::hours(5);

 private:
  void move_to(Instant target);
  Instant now_ = start;
  std::multimap<Instant, std::function<void()>> actions_;
};

}  // namespace quillimar::testing
