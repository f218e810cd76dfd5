#pragma once
// Engine events handed from the engine thread to the UI thread: the sink appends under a lock
// and wakes the UI thread; the UI thread takes everything waiting at once.
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/engine/types.h"

namespace quillimar::win {

class EngineEventQueue {
 public:
  // wake posts the wake-up message; a failed post is ignored (the events wait for the next).
  explicit EngineEventQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  void push(engine::EngineEvent event);
  std::vector<engine::EngineEvent> take_all();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<engine::EngineEvent> events_;
};

}  // namespace quillimar::win
