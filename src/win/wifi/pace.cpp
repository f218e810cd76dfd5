/*
 * Gives the real clock behind Pace: steady time, thread sleeps and condition waits, all through
 * one shared instance.
 */
#include "win/wifi/pace.h"

#include <thread>

namespace quillimar::wifi {

namespace {

class SystemPace final : public Pace {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  void sleep(Duration length) override { std::this_thread::sleep_for(length); }
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                  const std::function<bool()>& ready) override {
    return cv.wait_until(lock, deadline, ready);
  }
};

}  // namespace

Pace& system_pace() {
  // Built on the first call and shared by later callers.
  static SystemPace pace;
  return pace;
}

}  // namespace quillimar::wifi
