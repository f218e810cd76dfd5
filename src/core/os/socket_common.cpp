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

}  // namespace quillimar::os
