#pragma once
#include <functional>
#include <thread>

namespace quillimar::cli {

// While it lives, Ctrl+C calls `react` on a thread of its own instead of ending the program;
// the thread sleeps until then.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> react);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::function<void()> react_;
  std::thread thread_;
};

}  // namespace quillimar::cli
