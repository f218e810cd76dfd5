/*
 * Sends and receives UDP over POSIX sockets and looks up this machine's own IPv4 addresses.
 * DatagramSocket::open binds a descriptor and hands it to a PosixDatagramSocket, which then owns
 * it. Its receive sleeps in poll until a datagram, the time limit or interrupt ends the wait;
 * interrupt works through a flag and a shutdown. Addresses and ports are in host order for callers
 * and are swapped right at the system calls.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "app/os/datagram.h"

namespace quillimar::app::net {

namespace {

class PosixDatagramSocket final : public DatagramSocket {
 public:
  explicit PosixDatagramSocket(int fd) : fd_(fd) {}
  // No thread may still be inside receive here, since the descriptor number can be reused once
  // closed.
  ~PosixDatagramSocket() override { ::close(fd_); }

  bool send_to(std::uint32_t address, std::uint16_t port, std::string_view bytes) override {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    // True means the system took the whole datagram, not that it arrived.
    return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }

  std::optional<Datagram> receive(std::optional<std::chrono::milliseconds> limit) override {
    // Bytes of a datagram beyond 2048 are cut off by recvfrom.
    std::array<char, 2048> buffer{};
    for (;;) {
      if (interrupted_.load()) return std::nullopt;
      pollfd waiting{fd_, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, limit ? static_cast<int>(limit->count()) : -1);
      if (ready < 0 && errno == EINTR) continue;
      // Zero means the time limit passed. A shutdown also makes poll report the socket as ready,
      // so the flag is read again before anything is received.
      if (ready <= 0 || interrupted_.load()) return std::nullopt;
      sockaddr_in from{};
      socklen_t size = sizeof from;
      // poll can report a datagram that is gone by the time it is read, for example one dropped
      // for a bad checksum. MSG_DONTWAIT then gives EAGAIN and the loop waits again, instead of
      // blocking here past the limit.
      const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &size);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (got < 0) return std::nullopt;
      // A datagram with no payload is a result too: got is 0 and bytes is empty.
      return Datagram{std::string(buffer.data(), static_cast<std::size_t>(got)), ntohl(from.sin_addr.s_addr),
                      ntohs(from.sin_port)};
    }
  }

  // Shutting a datagram socket down wakes whoever polls it, connected or not.
  void interrupt() override {
    // The flag is set before the shutdown, so a receive woken by it finds the flag set.
    interrupted_.store(true);
    ::shutdown(fd_, SHUT_RDWR);
  }

 private:
  int fd_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace

std::unique_ptr<DatagramSocket> DatagramSocket::open(std::uint16_t port, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // SO_REUSEADDR has to be set before bind to let programs share the port. Without SO_BROADCAST
  // the system refuses to send to a broadcast address.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_port = htons(port);
  own.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
    // errno is read before close, which may overwrite it.
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixDatagramSocket>(fd);
}

std::vector<LocalAddress> local_addresses() {
  std::vector<LocalAddress> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // ifa_addr is null for an interface without an address, so it is tested before the family is
    // read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
    LocalAddress a;
    a.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr) {
      a.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
    }
    // An address added without its broadcast address (then reported as 0 or as the address
    // itself) still has a subnet that takes one.
    if ((entry->ifa_flags & IFF_BROADCAST) && (a.broadcast == 0 || a.broadcast == a.address) && entry->ifa_netmask) {
      const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
      if (mask != 0 && ~mask > 1) a.broadcast = a.address | ~mask;
    }
    found.push_back(a);
  }
  ::freeifaddrs(list);
  return found;
}

// A datagram socket sends nothing when it connects.
std::optional<std::uint32_t> outward_address() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(9);
  target.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1, a documentation address
  std::optional<std::uint32_t> found;
  // Connecting only makes the system choose a route, and with it the source address that
  // getsockname reads back. With no route, connect fails and the result stays empty.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
    sockaddr_in own{};
    socklen_t size = sizeof own;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) == 0 && own.sin_addr.s_addr != 0) {
      found = ntohl(own.sin_addr.s_addr);
    }
  }
  ::close(fd);
  return found;
}

}  // namespace quillimar::app::net
