/*
 * Passes engine events between threads: a push appends under the lock and wakes the reader after
 * releasing it; a take empties the queue at once.
 */
#include "win/engine_events.h"

namespace quillimar::win {

void EngineEventQueue::push(engine::EngineEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  wake_();
}

std::vector<engine::EngineEvent> EngineEventQueue::take_all() {
  std::lock_guard lock(mutex_);
  std::vector<engine::EngineEvent> all(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
  events_.clear();
  return all;
}

}  // namespace quillimar::win
