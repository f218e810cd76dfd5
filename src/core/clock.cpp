/*
 * Supplies the process's real clocks, plus a default pause built on a clock's own now() and
 * wait_until(), so a clock that overrides just those two also governs how long a sleep lasts.
 */
#include "core/clock.h"

#include <thread>

namespace quillimar {

void Clock::sleep(Duration length) {
  std::mutex mutex;
  std::condition_variable never_woken;
  std::unique_lock lock(mutex);
  // The condition never holds, so a spurious wake can't end the pause early.
  wait_until(never_woken, lock, now() + length, [] { return false; });
}

namespace {

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::uint64_t unix_seconds() const override {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A date before 1970 gives 0 instead of wrapping to a huge unsigned value.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
  }
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                  const std::function<bool()>& ready) override {
    return cv.wait_until(lock, deadline, ready);
  }
  void sleep(Duration length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace quillimar
