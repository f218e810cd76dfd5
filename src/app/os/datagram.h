#pragma once
// UDP for finding a computer on the local network: one interface, a POSIX and a Winsock side.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::app::net {

struct Datagram {
  std::string bytes;
  std::uint32_t from = 0;  // IPv4, host order
  std::uint16_t from_port = 0;
};

// Bound to every IPv4 interface, allowed to broadcast; several programs may bind one port, and
// each receives the broadcasts sent to it.
class DatagramSocket {
 public:
  // port 0 takes any free port; nothing with the system's reason when it cannot be bound.
  static std::unique_ptr<DatagramSocket> open(std::uint16_t port, std::string& error);
  virtual ~DatagramSocket() = default;

  virtual bool send_to(std::uint32_t address, std::uint16_t port, std::string_view bytes) = 0;
  // The next datagram; nothing when the time limit passed or the socket was interrupted.
  // No limit waits until one of those.
  virtual std::optional<Datagram> receive(std::optional<std::chrono::milliseconds> limit) = 0;
  // Ends every receive, now and later; safe from another thread.
  virtual void interrupt() = 0;
};

struct LocalAddress {
  std::uint32_t address = 0;    // host order
  std::uint32_t broadcast = 0;  // the subnet's broadcast address, 0 when it has none
};

// This machine's IPv4 addresses on interfaces that are up, loopback included.
std::vector<LocalAddress> local_addresses();

// 127.0.0.1, in host order like the addresses above.
inline constexpr std::uint32_t loopback_address = 0x7F000001;

// The source address the system would use towards the outside, or nothing.
std::optional<std::uint32_t> outward_address();

}  // namespace quillimar::app::net
