#pragma once
// Time for the Wi-Fi steps: the instant, pauses, and waits on a condition. Tests use one
// that moves only when the steps wait, so a 15 s limit passes without waiting.
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/engine/clock.h"

namespace quillimar::wifi {

using engine::Duration;
using engine::Instant;

class Pace {
 public:
  virtual ~Pace() = default;
  virtual Instant now() const = 0;
  virtual void sleep(Duration length) = 0;
  // Waits on cv (lock held) until ready() holds or the deadline; gives ready() at the end.
  virtual bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                          const std::function<bool()>& ready) = 0;
};

// The steady clock, on which the engine's real clock runs too.
Pace& system_pace();

}  // namespace quillimar::wifi
