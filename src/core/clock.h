#pragma once
// Time as the core reads it: a monotonic instant for timers, Unix seconds for values that
// outlive the process, pauses, and waits that end at an instant. The engine and the links take one
// of these, so tests can step time instead of waiting.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace quillimar {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual std::uint64_t unix_seconds() const = 0;
  // Waits on cv (lock held) until ready() holds or the clock reaches the deadline; gives
  // ready() at the end.
  virtual bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                          const std::function<bool()>& ready) = 0;
  // Returns once the clock has moved on by length.
  virtual void sleep(Duration length);
};

// The process's real clocks.
Clock& system_clock();

}  // namespace quillimar
