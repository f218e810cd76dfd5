#pragma once
// Items handed from another thread to the UI thread: the producer appends under a lock and
// wakes the UI thread; the UI thread takes everything waiting at once.
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

namespace quillimar::desktop {

template <class Item>
class WakingQueue {
 public:
  // wake posts the wake-up message; a failed post is ignored (the items wait for the next).
  // Without one, the taker looks by itself.
  explicit WakingQueue(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

  void push(Item item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    if (wake_) wake_();
  }

  std::vector<Item> take_all() {
    std::lock_guard lock(mutex_);
    std::vector<Item> all(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return all;
  }

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<Item> items_;
};

}  // namespace quillimar::desktop
