#include "support/stepping_clock.h"

#include <algorithm>

namespace quillimar::testing {

void SteppingClock::move_to(Instant target) {
  while (!actions_.empty() && actions_.begin()->first <= target) {
    auto next = actions_.begin();
    now_ = std::max(now_, next->first);
    std::function<void()> action = std::move(next->second);
    actions_.erase(next);
    action();
  }
  now_ = std::max(now_, target);
}

void SteppingClock::sleep(Duration length) {
  sleeps.push_back(length);
  move_to(now_ + length);
}

bool SteppingClock::wait_until(std::condition_variable&, std::unique_lock<std::mutex>& lock, Instant deadline,
                              const std::function<bool()>& ready) {
  while (!ready() && now_ < deadline) {
    const Instant next = actions_.empty() ? deadline : std::min(deadline, std::max(now_, actions_.begin()->first));
    lock.unlock();
    move_to(next);
    lock.lock();
  }
  return ready();
}

void SteppingClock::at(Duration after_start, std::function<void()> action) {
  actions_.emplace(start + after_start, std::move(action));
}

}  // namespace quillimar::testing
