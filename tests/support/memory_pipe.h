#pragma once
// Two ends of a connection held in memory, for a link's halves in tests: what one end sends
// the other receives in order, a send waits while the other end has `capacity` bytes unread,
// and a shutdown of either end ends both directions.
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "core/bytes.h"
#include "core/link/link.h"

namespace quillimar::testing {

class MemoryPipe {
 public:
  class End final : public link::ClosableTransport {
   public:
    os::IoResult receive(std::span<std::uint8_t> into) override;
    os::IoResult send_all(ByteView bytes) override;
    void shutdown() override;
    // From now on a receive with nothing to read runs out of time at once.
    void go_silent();

   private:
    friend class MemoryPipe;
    End(MemoryPipe& pipe, int side) : pipe_(pipe), side_(side) {}
    MemoryPipe& pipe_;
    const int side_;
  };

  explicit MemoryPipe(std::size_t capacity = 1 << 20) : capacity_(capacity) {}

  End& a() { return a_; }
  End& b() { return b_; }

 private:
  struct Direction {
    Bytes bytes;
    std::size_t read_at = 0;
  };

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Direction to_[2];  // bytes waiting for side 0, for side 1
  bool silent_[2] = {false, false};
  bool down_ = false;
  End a_{*this, 0};
  End b_{*this, 1};
};

}  // namespace quillimar::testing
