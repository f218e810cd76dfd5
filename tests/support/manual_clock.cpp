/*
 * Keeps test time under mutex_, along with a list of the threads in wait_until. That call
 * registers its condition variable, sleeps until ready() holds or the deadline is reached, then
 * removes its entry; advance moves the time and wakes those listed. A test can call
 * wait_for_waiters before advance to know that its threads have got that far.
 */
#include "support/manual_clock.h"

#include <algorithm>

namespace quillimar::testing {

Instant ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::uint64_t ManualClock::unix_seconds() const {
  std::lock_guard lock(mutex_);
  return unix_;
}

void ManualClock::set_unix_seconds(std::uint64_t s) {
  std::lock_guard lock(mutex_);
  unix_ = s;
}

bool ManualClock::wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                             Instant deadline, const std::function<bool()>& ready) {
  {
    std::lock_guard own(mutex_);
    waiters_.push_back(Waiter{&cv, lock.mutex()});
  }
  waiters_changed_.notify_all();
  while (!ready() && now() < deadline) cv.wait(lock);
  {
    std::lock_guard own(mutex_);
    // Threads that share a condition variable have equal entries, so removing the first match is
    // enough.
    const auto found = std::find_if(waiters_.begin(), waiters_.end(),
                                    [&](const Waiter& w) { return w.cv == &cv; });
    if (found != waiters_.end()) waiters_.erase(found);
  }
  waiters_changed_.notify_all();
  return ready();
}

void ManualClock::advance(Duration step) {
  std::vector<Waiter> waiting;
  {
    std::lock_guard own(mutex_);
    now_ += step;
    // Fractions are dropped step by step: 1500 ms adds 1 second, and two steps of 500 ms add none.
    unix_ += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(step).count());
    // Copied because wait_until takes mutex_ while its caller's lock is held; locking a waiter's
    // mutex under mutex_ here could deadlock.
    waiting = waiters_;
  }
  // Taking each waiter's lock before notifying means none of them misses the step.
  for (const Waiter& waiter : waiting) {
    { std::lock_guard their(*waiter.mutex); }
    waiter.cv->notify_all();
  }
}

bool ManualClock::wait_for_waiters(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock own(mutex_);
  return waiters_changed_.wait_for(own, limit, [&] { return waiters_.size() >= n; });
}

}  // namespace quillimar::testing
