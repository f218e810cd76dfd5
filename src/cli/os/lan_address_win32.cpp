#include <winsock2.h>
#include <ws2tcpip.h>

#include "cli/console_platform.h"

namespace quillimar::cli {

// The source address the system would use towards the outside; a datagram socket sends
// nothing when it connects.
std::optional<std::uint32_t> lan_address() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
  std::optional<std::uint32_t> found;
  const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s != INVALID_SOCKET) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = htonl(0xC0000201);
    if (::connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
      sockaddr_in own{};
      int size = sizeof own;
      if (::getsockname(s, reinterpret_cast<sockaddr*>(&own), &size) == 0 && own.sin_addr.s_addr != 0) {
        found = ntohl(own.sin_addr.s_addr);
      }
    }
    ::closesocket(s);
  }
  WSACleanup();
  return found;
}

}  // namespace quillimar::cli
