#pragma once
// TCP sockets for the link, the listener and the connect worker: one interface, a POSIX
// and a Winsock side. Failures come back as the system's own error text.
#include <atomic>
#include <chrono>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/os/stop_signal.h"

namespace quillimar::os {

enum class IoStatus {
  ok,
  would_block,  // nothing within the socket's time limit, or nothing yet on a non-blocking socket
  ended,        // the other side closed the connection
  failed,
};

struct IoResult {
  std::size_t bytes = 0;
  IoStatus status = IoStatus::ok;
  std::string error;  // the system's text when failed
};

class Socket;

struct SocketResult;

class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Listens on every IPv4 interface; port 0 takes any free port.
  static SocketResult listen_ipv4(std::uint16_t port);
  // Connects to a numeric IPv4/IPv6 address or a host name, giving up after the time limit.
  static SocketResult connect(const std::string& host, std::uint16_t port,
                              std::chrono::milliseconds time_limit);

  bool valid() const;
  explicit operator bool() const { return valid(); }

  // On a listening socket: the next connection; would_block when none is waiting and the
  // socket is non-blocking.
  SocketResult accept();
  // Waits until a connection or bytes are waiting (or the socket failed); false when the time
  // limit passed first.
  bool wait_readable(std::chrono::milliseconds limit);
  // Waits with no time limit until a connection or bytes are waiting, the socket failed, or
  // stop is set; false once stop is set.
  bool wait_readable(const StopSignal& stop);

  bool set_non_blocking(bool on);
  bool set_no_delay(bool on);
  // Receive and send time limits; a read that waits longer reports would_block.
  bool set_time_limits(std::chrono::milliseconds receive, std::chrono::milliseconds send);
  bool set_buffer_sizes(int bytes);

  std::uint16_t local_port() const;
  // "address:port" of the other side, or empty.
  std::string peer_text() const;

  IoResult receive(std::span<std::uint8_t> into);
  // Sends some of the bytes (at least one unless it fails).
  IoResult send(std::span<const std::uint8_t> bytes);
  IoResult send_all(std::span<const std::uint8_t> bytes);

  // Ends both directions; blocked calls on other threads return.
  void shutdown_both();
  void close();

 private:
  friend struct SocketResult;
  // What shutdown_both tells a receive that waits on another thread, and the receive time
  // limit, for systems whose blocking receive ignores both.
  struct Shared {
    std::atomic<bool> shut{false};
    std::atomic<std::int64_t> receive_limit_ms{0};
  };
  std::uintptr_t handle_ = invalid_handle;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  static constexpr std::uintptr_t invalid_handle = ~std::uintptr_t{0};
  explicit Socket(std::uintptr_t handle) : handle_(handle) {}
  static std::string timed_out_text();
  friend class SocketAccess;
};

struct SocketResult {
  Socket socket;
  IoStatus status = IoStatus::ok;
  std::string error;
  bool ok() const { return status == IoStatus::ok; }
};

// The system's text for the last socket error on this thread.
std::string last_socket_error_text();

// The system's sockets made ready for this process, once (Winsock on Windows); false when
// they cannot be. The sockets made here see to it; other socket code calls it first.
bool sockets_ready();

}  // namespace quillimar::os
