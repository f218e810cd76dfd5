#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/os/socket.h"

namespace quillimar::os {

// Bridges the private handle_ and the int descriptors used here. invalid_handle has all bits set
// and so turns into -1, which socket calls reject as a bad descriptor.
class SocketAccess {
 public:
  static Socket make(int fd) { return Socket(static_cast<std::uintptr_t>(fd)); }
  static int fd(const Socket& s) { return static_cast<int>(s.handle_); }
};

namespace {

std::string error_text(int code) { return std::system_category().message(code); }

SocketResult failure(int code) {
  SocketResult result;
  result.status = IoStatus::failed;
  result.error = error_text(code);
  return result;
}

// An expired receive or send time limit arrives as EAGAIN too, so it can't be told from an empty
// non-blocking socket. No text is set for would_block.
IoResult io_failure(int code) {
  IoResult result;
  result.status = (code == EAGAIN || code == EWOULDBLOCK) ? IoStatus::would_block : IoStatus::failed;
  if (result.status == IoStatus::failed) result.error = error_text(code);
  return result;
}

// Splits the limit into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
timeval to_timeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

std::string address_text(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = {};
  std::uint16_t port = 0;
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    // Brackets keep the colons of an IPv6 address apart from the port, as in [::1]:80.
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  return {};
}

}  // namespace

SocketResult Socket::listen_ipv4(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failure(errno);
  SocketResult result;
  result.socket = SocketAccess::make(fd);
  const int one = 1;
  // Lets a restarted listener bind while old connections on the port are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    // errno is read before result is destroyed, so closing the descriptor can't replace the error
    // that is reported.
    return failure(errno);
  }
  return result;
}

// Tries the resolved addresses in order and returns the first that connects. If none does, the
// error of the last attempt is returned.
SocketResult Socket::connect(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds time_limit) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    SocketResult result;
    result.status = IoStatus::failed;
    // getaddrinfo has its own error codes, not errno values, so failure() would give the wrong
    // text.
    result.error = gai_strerror(rc);
    return result;
  }
  // One deadline covers all addresses: with a limit of 5000 ms, a first address refused after 2000
  // ms leaves 3000 ms for the next. The name lookup has already finished by now.
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int last_error = ETIMEDOUT;
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    Socket candidate = SocketAccess::make(fd);
    // A non-blocking connect returns at once with EINPROGRESS, which lets poll bound the wait.
    candidate.set_non_blocking(true);
    int rc = ::connect(fd, at->ai_addr, at->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd waiting{fd, POLLOUT, 0};
      // Clamped at 0 because poll takes a negative timeout as "wait forever"; once the deadline
      // has passed, later addresses get only an immediate check.
      rc = ::poll(&waiting, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      if (rc == 0) {
        last_error = ETIMEDOUT;
        continue;
      }
      if (rc < 0) {
        last_error = errno;
        continue;
      }
      // Writability only says that the attempt is over; SO_ERROR tells whether it succeeded.
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error != 0) {
        last_error = error;
        continue;
      }
    } else if (rc != 0) {
      last_error = errno;
      continue;
    }
    // Callers get a blocking socket, on which the limits from set_time_limits take effect.
    candidate.set_non_blocking(false);
    freeaddrinfo(found);
    SocketResult result;
    result.socket = std::move(candidate);
    return result;
  }
  freeaddrinfo(found);
  return failure(last_error);
}

SocketResult Socket::accept() {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int fd = ::accept4(SocketAccess::fd(*this), reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    SocketResult result;
    result.status = (code == EAGAIN || code == EWOULDBLOCK) ? IoStatus::would_block : IoStatus::failed;
    if (result.status == IoStatus::failed) result.error = error_text(code);
    return result;
  }
  SocketResult result;
  result.socket = SocketAccess::make(fd);
  // An accepted socket does not inherit non-blocking mode on Linux; make that explicit.
  result.socket.set_non_blocking(false);
  return result;
}

// A limit of 0 checks once without waiting. Hang-ups and socket errors also make poll return a
// positive count, so the next receive or accept reports them.
bool Socket::wait_readable(std::chrono::milliseconds limit) {
  pollfd waiting{SocketAccess::fd(*this), POLLIN, 0};
  return ::poll(&waiting, 1, static_cast<int>(limit.count())) > 0;
}

bool Socket::wait_readable(const StopSignal& stop) {
  pollfd waiting[2] = {{SocketAccess::fd(*this), POLLIN, 0}, {static_cast<int>(stop.handles_[0]), POLLIN, 0}};
  while (!stop.is_set() && ::poll(waiting, 2, -1) < 0 && errno == EINTR) {
  }
  return !stop.is_set();
}

bool Socket::set_non_blocking(bool on) {
  const int fd = SocketAccess::fd(*this);
  // The current flags are read first so that only O_NONBLOCK changes.
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

bool Socket::set_no_delay(bool on) {
  const int value = on ? 1 : 0;
  return setsockopt(SocketAccess::fd(*this), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

bool Socket::set_time_limits(std::chrono::milliseconds receive, std::chrono::milliseconds send) {
  const timeval r = to_timeval(receive);
  const timeval s = to_timeval(send);
  const int fd = SocketAccess::fd(*this);
  return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r) == 0 &&
         setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof s) == 0;
}

bool Socket::set_buffer_sizes(int bytes) {
  const int fd = SocketAccess::fd(*this);
  return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0 &&
         setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

std::uint16_t Socket::local_port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // After listening on port 0, this is how the port chosen by the system is learned.
  if (getsockname(SocketAccess::fd(*this), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

std::string Socket::peer_text() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(SocketAccess::fd(*this), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return address_text(address);
}

IoResult Socket::receive(std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t n = ::recv(SocketAccess::fd(*this), into.data(), into.size(), 0);
    if (n > 0) return IoResult{static_cast<std::size_t>(n), IoStatus::ok, {}};
    // A zero return means the peer closed, except for an empty buffer, where zero bytes were all
    // that was asked for.
    if (n == 0) return IoResult{0, into.empty() ? IoStatus::ok : IoStatus::ended, {}};
    if (errno == EINTR) continue;
    return io_failure(errno);
  }
}

IoResult Socket::send(std::span<const std::uint8_t> bytes) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which would end the process by default.
    const ssize_t n = ::send(SocketAccess::fd(*this), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return IoResult{static_cast<std::size_t>(n), IoStatus::ok, {}};
    if (errno == EINTR) continue;
    return io_failure(errno);
  }
}

std::string Socket::timed_out_text() { return error_text(ETIMEDOUT); }

void Socket::shutdown_both() {
  // The descriptor stays open, so a receive blocked on another thread wakes with ended while
  // handle_ remains valid until close.
  if (valid()) ::shutdown(SocketAccess::fd(*this), SHUT_RDWR);
}

void Socket::close() {
  if (valid()) {
    ::close(SocketAccess::fd(*this));
    handle_ = invalid_handle;
  }
}

// Call this right after the failing call, before another one changes errno.
std::string last_socket_error_text() { return error_text(errno); }

bool sockets_ready() { return true; }

}  // namespace quillimar::os
