// The parts of Socket that do not depend on the system.
#include "core/os/socket.h"

namespace quillimar::os {

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept : handle_(other.handle_), shared_(std::move(other.shared_)) {
  other.handle_ = invalid_handle;
  other.shared_ = std::make_shared<Shared>();
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    shared_ = std::move(other.shared_);
    other.handle_ = invalid_handle;
    other.shared_ = std::make_shared<Shared>();
  }
  return *this;
}

bool Socket::valid() const { return handle_ != invalid_handle; }

IoResult Socket::send_all(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    IoResult step = send(bytes.subspan(done));
    if (step.status != IoStatus::ok) {
      step.bytes = done;
      // A send that outlasts its time limit is a failure of the whole message.
      if (step.status == IoStatus::would_block) {
        step.status = IoStatus::failed;
        step.error = timed_out_text();
      }
      return step;
    }
    done += step.bytes;
  }
  return IoResult{done, IoStatus::ok, {}};
}

}  // namespace quillimar::os
