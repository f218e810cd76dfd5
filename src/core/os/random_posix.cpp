/*
 * Fills the buffer with getrandom, looping because a call may return fewer bytes than asked or be
 * interrupted by a signal.
 */
#include <sys/random.h>

#include <cerrno>

#include "core/os/random.h"

namespace quillimar::os {

void system_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      random_source_failed(errno);
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace quillimar::os
