#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <array>
#include <atomic>
#include <vector>

#include "app/os/datagram.h"
#include "core/os/socket.h"

namespace quillimar::app::net {

namespace {

std::string system_text(int code) {
  // IGNORE_INSERTS is needed because no arguments are passed for placeholders in the message. If
  // there is no text for the code, or it does not fit, the length is 0 and the caller gets a form
  // such as "error 10048".
  std::array<char, 256> buffer{};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(code), 0, buffer.data(), buffer.size(), nullptr);
  std::string text(buffer.data(), length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

// A wait on two events: the socket's and the interrupt's, so a receive needs no time slices.
class WinsockDatagramSocket final : public DatagramSocket {
 public:
  explicit WinsockDatagramSocket(SOCKET s)
      : socket_(s), readable_(WSACreateEvent()), interrupt_(WSACreateEvent()) {
    // This also makes the socket non-blocking, which receive relies on: with nothing queued,
    // recvfrom returns WSAEWOULDBLOCK instead of waiting where interrupt could not reach it.
    WSAEventSelect(socket_, readable_, FD_READ);
  }
  ~WinsockDatagramSocket() override {
    // No thread may still be in receive, which uses the socket and both events.
    closesocket(socket_);
    WSACloseEvent(readable_);
    WSACloseEvent(interrupt_);
  }

  bool send_to(std::uint32_t address, std::uint16_t port, std::string_view bytes) override {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    return ::sendto(socket_, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to),
                    sizeof to) == static_cast<int>(bytes.size());
  }

  std::optional<Datagram> receive(std::optional<std::chrono::milliseconds> limit) override {
    std::array<char, 2048> buffer{};
    for (;;) {
      if (interrupted_.load()) return std::nullopt;
      sockaddr_in from{};
      int size = sizeof from;
      // Reading comes before waiting, so a queued datagram is returned even with a limit of zero.
      const int got =
          ::recvfrom(socket_, buffer.data(), static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (got >= 0) {
        return Datagram{std::string(buffer.data(), static_cast<std::size_t>(got)), ntohl(from.sin_addr.s_addr),
                        ntohs(from.sin_port)};
      }
      // WSAEMSGSIZE stands for a datagram larger than the buffer; it is skipped and the next one
      // is tried.
      const int error = WSAGetLastError();
      // An answer refused by an unreachable port comes back as a reset; it ends nothing.
      if (error == WSAECONNRESET || error == WSAEMSGSIZE) continue;
      if (error != WSAEWOULDBLOCK) return std::nullopt;
      const WSAEVENT events[] = {readable_, interrupt_};
      const DWORD waited = WSAWaitForMultipleEvents(2, events, FALSE, limit ? static_cast<DWORD>(limit->count()) : WSA_INFINITE, FALSE);
      // Index 0 is readable_. The interrupt, the time limit and a failed wait all end here with
      // nothing. If both events are set, the lower index is reported, and the flag test at the top
      // of the loop catches the interrupt.
      if (waited != WSA_WAIT_EVENT_0) return std::nullopt;
      // The event stays set until reset by hand. Resetting before the next recvfrom matters: that
      // call re-arms FD_READ, so a later arrival sets the event again, whereas a reset after it
      // could erase that signal.
      WSAResetEvent(readable_);
    }
  }

  void interrupt() override {
    // The flag goes first, so a receive woken by the event sees it.
    interrupted_.store(true);
    WSASetEvent(interrupt_);
  }

 private:
  SOCKET socket_;
  WSAEVENT readable_;
  WSAEVENT interrupt_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace

std::unique_ptr<DatagramSocket> DatagramSocket::open(std::uint16_t port, std::string& error) {
  if (!os::sockets_ready()) {
    error = "Winsock is not available";
    return nullptr;
  }
  const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    error = system_text(WSAGetLastError());
    return nullptr;
  }
  const BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_port = htons(port);
  own.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
    error = system_text(WSAGetLastError());
    closesocket(s);
    return nullptr;
  }
  return std::make_unique<WinsockDatagramSocket>(s);
}

std::vector<LocalAddress> local_addresses() {
  std::vector<LocalAddress> found;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // On overflow the call stores the size it needs in size, and the next round grows the buffer to
  // that. Adapters can appear between two calls, hence more than one retry.
  for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return found;
  // The list and the addresses it points to lie inside buffer, which must not be resized during
  // the walk.
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      if (unicast->Address.lpSockaddr->sa_family != AF_INET) continue;
      LocalAddress a;
      a.address = ntohl(reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr)->sin_addr.s_addr);
      const unsigned prefix = unicast->OnLinkPrefixLength;
      if (prefix > 0 && prefix < 31) a.broadcast = a.address | (0xFFFFFFFFu >> prefix);
      found.push_back(a);
    }
  }
  return found;
}

// A datagram socket sends nothing when it connects.
std::optional<std::uint32_t> outward_address() {
  if (!os::sockets_ready()) return std::nullopt;
  std::optional<std::uint32_t> found;
  const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return found;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(9);
  target.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1, a documentation address
  if (::connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
    sockaddr_in own{};
    int size = sizeof own;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&own), &size) == 0 && own.sin_addr.s_addr != 0) {
      found = ntohl(own.sin_addr.s_addr);
    }
  }
  closesocket(s);
  return found;
}

}  // namespace quillimar::app::net
