#pragma once
// A stop that one thread sets and another waits on together with a socket (Socket's
// wait_readable), where closing the socket from outside would not wake every system's wait.
#include <atomic>
#include <cstdint>

namespace quillimar::os {

class StopSignal {
 public:
  // Throws std::system_error when the system has no handle left for it.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // From any thread, any number of times; stays set.
  void set();
  bool is_set() const { return set_.load(); }

 private:
  friend class Socket;
  std::atomic<bool> set_{false};
  // POSIX: a pipe's read and write ends; Windows: one event, in the first.
  std::uintptr_t handles_[2] = {};
};

}  // namespace quillimar::os
