#pragma once
// A first-in, first-out queue between a worker thread and the UI thread: items go in under a
// lock, the waker runs after each one (it posts the UI thread's wake-up message), and the UI
// thread takes everything waiting at once.
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace quillimar::win {

template <typename Item>
class LockedQueue {
 public:
  explicit LockedQueue(std::function<void()> waker = {}) : waker_(std::move(waker)) {}

  void push(Item item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    if (waker_) waker_();
  }

  std::vector<Item> take_all() {
    std::lock_guard lock(mutex_);
    std::vector<Item> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return out;
  }

 private:
  std::mutex mutex_;
  std::deque<Item> items_;
  std::function<void()> waker_;
};

}  // namespace quillimar::win
