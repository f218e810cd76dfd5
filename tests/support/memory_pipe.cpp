#include "support/memory_pipe.h"

#include <algorithm>
#include <cstring>

namespace quillimar::testing {

os::IoResult MemoryPipe::End::receive(std::span<std::uint8_t> into) {
  MemoryPipe& pipe = pipe_;
  std::unique_lock lock(pipe.mutex_);
  Direction& in = pipe.to_[side_];
  const auto unread = [&] { return in.bytes.size() - in.read_at; };
  pipe.changed_.wait(lock, [&] { return pipe.down_ || pipe.silent_[side_] || unread() > 0; });
  if (unread() == 0) {
    if (pipe.down_) return {0, os::IoStatus::ended, {}};
    return {0, os::IoStatus::would_block, {}};
  }
  const std::size_t n = std::min(into.size(), unread());
  std::memcpy(into.data(), in.bytes.data() + in.read_at, n);
  in.read_at += n;
  if (in.read_at == in.bytes.size()) {
    in.bytes.clear();
    in.read_at = 0;
  }
  lock.unlock();
  pipe.changed_.notify_all();
  return {n, os::IoStatus::ok, {}};
}

os::IoResult MemoryPipe::End::send_all(ByteView bytes) {
  MemoryPipe& pipe = pipe_;
  std::unique_lock lock(pipe.mutex_);
  Direction& out = pipe.to_[1 - side_];
  pipe.changed_.wait(lock, [&] { return pipe.down_ || out.bytes.size() - out.read_at < pipe.capacity_; });
  if (pipe.down_) return {0, os::IoStatus::failed, "the pipe is shut down"};
  out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
  lock.unlock();
  pipe.changed_.notify_all();
  return {bytes.size(), os::IoStatus::ok, {}};
}

void MemoryPipe::End::shutdown() {
  {
    std::lock_guard lock(pipe_.mutex_);
    pipe_.down_ = true;
  }
  pipe_.changed_.notify_all();
}

void MemoryPipe::End::go_silent() {
  {
    std::lock_guard lock(pipe_.mutex_);
    pipe_.silent_[side_] = true;
  }
  pipe_.changed_.notify_all();
}

}  // namespace quillimar::testing
