#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/os/stop_signal.h"

namespace quillimar::os {

StopSignal::StopSignal() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::system_category(), "pipe2");
  handles_[0] = static_cast<std::uintptr_t>(ends[0]);
  handles_[1] = static_cast<std::uintptr_t>(ends[1]);
}

StopSignal::~StopSignal() {
  ::close(static_cast<int>(handles_[0]));
  ::close(static_cast<int>(handles_[1]));
}

void StopSignal::set() {
  if (set_.exchange(true)) return;
  // The byte stays unread, so the read end polls readable from now on.
  const char byte = 1;
  (void)!::write(static_cast<int>(handles_[1]), &byte, 1);
}

}  // namespace quillimar::os
