#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/console_platform.h"

namespace quillimar::cli {

// The source address the system would use towards the outside; a datagram socket sends
// nothing when it connects.
std::optional<std::uint32_t> lan_address() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(9);
  target.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1, a documentation address
  std::optional<std::uint32_t> found;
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

}  // namespace quillimar::cli
