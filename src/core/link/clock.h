#pragma once
// The link's timers (keep-alive, the wait for a key, progress limits) read time through this,
// so tests can step it instead of waiting.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quillimar::link {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual time_point now() const = 0;
  // Waits on cv (lock held) until ready() holds or the clock reaches the deadline; gives
  // ready() at the end.
  virtual bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          time_point deadline, const std::function<bool()>& ready) = 0;
};

class SteadyClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, time_point deadline,
                  const std::function<bool()>& ready) override {
    return cv.wait_until(lock, deadline, ready);
  }
};

// The process-wide real clock.
Clock& steady_clock();

}  // namespace quillimar::link
