#pragma once
// Waiting on another process: polls until ready() or the limit, a bounded wait, not a timing check.
#include <chrono>
#include <thread>

namespace quillimar::testing {

template <typename Ready>
bool wait_until(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

}  // namespace quillimar::testing
