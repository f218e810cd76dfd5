#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/os/socket.h"

namespace quillimar::os {

// Converts between the private handle_ and SOCKET. INVALID_SOCKET has all bits set, the same value
// as invalid_handle.
class SocketAccess {
 public:
  static Socket make(SOCKET s) { return Socket(static_cast<std::uintptr_t>(s)); }
  static SOCKET handle(const Socket& s) { return static_cast<SOCKET>(s.handle_); }
};

namespace {

// Fetches the system's wide text, converts it to UTF-8 and trims the end so that the text fits
// inside a longer message.
std::string error_text(int code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text != nullptr) {
    // The first conversion only measures the UTF-8 length; the second fills a string of that size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, and LocalFree is its
  // matching release.
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' ||
                             result.back() == '.')) {
    result.pop_back();
  }
  // Without a system text the code itself is shown, for example "socket error 10060", so a failure
  // never has an empty message.
  if (result.empty()) result = "socket error " + std::to_string(code);
  return result;
}

// WSAETIMEDOUT is how a blocking call reports that its SO_RCVTIMEO or SO_SNDTIMEO limit ran out,
// so it counts as would_block here.
bool is_would_block(int code) { return code == WSAEWOULDBLOCK || code == WSAETIMEDOUT; }

SocketResult failure(int code) {
  SocketResult result;
  result.status = IoStatus::failed;
  result.error = error_text(code);
  return result;
}

IoResult io_failure(int code) {
  IoResult result;
  if (is_would_block(code)) {
    result.status = IoStatus::would_block;
  } else {
    result.status = IoStatus::failed;
    result.error = error_text(code);
  }
  return result;
}

std::string address_text(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    auto v4 = *reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    auto v6 = *reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6.sin6_port));
  }
  return {};
}

}  // namespace

SocketResult Socket::listen_ipv4(std::uint16_t port) {
  sockets_ready();
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return failure(WSAGetLastError());
  SocketResult result;
  result.socket = SocketAccess::make(s);
  // Another program may not take over the port while we listen on it.
  const BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, SOMAXCONN) != 0) {
    return failure(WSAGetLastError());
  }
  return result;
}

SocketResult Socket::connect(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds time_limit) {
  sockets_ready();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    return failure(rc);
  }
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int last_error = WSAETIMEDOUT;
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const SOCKET s = WSASocketW(at->ai_family, at->ai_socktype, at->ai_protocol, nullptr, 0,
                                WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
      last_error = WSAGetLastError();
      continue;
    }
    Socket candidate = SocketAccess::make(s);
    candidate.set_non_blocking(true);
    if (::connect(s, at->ai_addr, static_cast<int>(at->ai_addrlen)) != 0) {
      const int code = WSAGetLastError();
      if (code != WSAEWOULDBLOCK) {
        last_error = code;
        continue;
      }
      const auto left = std::max<std::int64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count(),
          0);
      fd_set writable;
      fd_set failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      timeval tv{};
      tv.tv_sec = static_cast<long>(left / 1000);
      tv.tv_usec = static_cast<long>((left % 1000) * 1000);
      const int rc = select(0, nullptr, &writable, &failed, &tv);
      if (rc == 0) {
        last_error = WSAETIMEDOUT;
        continue;
      }
      if (rc == SOCKET_ERROR) {
        last_error = WSAGetLastError();
        continue;
      }
      int error = 0;
      int length = sizeof error;
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      if (FD_ISSET(s, &failed) || error != 0) {
        last_error = error != 0 ? error : WSAECONNREFUSED;
        continue;
      }
    }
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
  int length = sizeof address;
  const SOCKET s = ::accept(SocketAccess::handle(*this), reinterpret_cast<sockaddr*>(&address), &length);
  SocketResult result;
  if (s == INVALID_SOCKET) {
    const int code = WSAGetLastError();
    result.status = code == WSAEWOULDBLOCK ? IoStatus::would_block : IoStatus::failed;
    if (result.status == IoStatus::failed) result.error = error_text(code);
    return result;
  }
  result.socket = SocketAccess::make(s);
  // Winsock hands the listener's non-blocking mode on to the accepted socket.
  result.socket.set_non_blocking(false);
  return result;
}

// Errors and hang-ups also give a positive count, leaving the following accept or receive to
// report them. A limit of 0 checks without waiting.
bool Socket::wait_readable(std::chrono::milliseconds limit) {
  WSAPOLLFD waiting{SocketAccess::handle(*this), POLLRDNORM, 0};
  return WSAPoll(&waiting, 1, static_cast<INT>(limit.count())) > 0;
}

bool Socket::wait_readable(const StopSignal& stop) {
  const SOCKET s = SocketAccess::handle(*this);
  const WSAEVENT readable = WSACreateEvent();
  if (readable == WSA_INVALID_EVENT) return !stop.is_set();
  // A connection already waiting is recorded at once. The selection also makes the socket
  // non-blocking, as a listener already is.
  if (WSAEventSelect(s, readable, FD_ACCEPT | FD_READ | FD_CLOSE) == 0) {
    const WSAEVENT events[] = {readable, reinterpret_cast<HANDLE>(stop.handles_[0])};
    WSAWaitForMultipleEvents(2, events, FALSE, WSA_INFINITE, FALSE);
    // Sockets accepted later would inherit the selection.
    WSAEventSelect(s, nullptr, 0);
  }
  WSACloseEvent(readable);
  return !stop.is_set();
}

bool Socket::set_non_blocking(bool on) {
  u_long value = on ? 1 : 0;
  return ioctlsocket(SocketAccess::handle(*this), FIONBIO, &value) == 0;
}

bool Socket::set_no_delay(bool on) {
  const BOOL value = on ? TRUE : FALSE;
  return setsockopt(SocketAccess::handle(*this), IPPROTO_TCP, TCP_NODELAY,
                    reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

bool Socket::set_time_limits(std::chrono::milliseconds receive, std::chrono::milliseconds send) {
  // Winsock takes these limits as a DWORD of milliseconds, not as a timeval.
  const DWORD r = static_cast<DWORD>(receive.count());
  const DWORD s = static_cast<DWORD>(send.count());
  const SOCKET h = SocketAccess::handle(*this);
  // Stored as well because receive measures its own wait against this value.
  shared_->receive_limit_ms = receive.count();
  return setsockopt(h, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&r), sizeof r) == 0 &&
         setsockopt(h, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&s), sizeof s) == 0;
}

bool Socket::set_buffer_sizes(int bytes) {
  const SOCKET h = SocketAccess::handle(*this);
  return setsockopt(h, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0 &&
         setsockopt(h, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0;
}

std::uint16_t Socket::local_port() const {
  sockaddr_storage address{};
  int length = sizeof address;
  if (getsockname(SocketAccess::handle(*this), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return 0;
}

std::string Socket::peer_text() const {
  sockaddr_storage address{};
  int length = sizeof address;
  if (getpeername(SocketAccess::handle(*this), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return {};
  }
  return address_text(address);
}

IoResult Socket::receive(std::span<std::uint8_t> into) {
  // A blocking recv is not reliably woken by a shutdown from another thread, nor always held
  // to its time limit; wait in short slices that check both.
  const SOCKET h = SocketAccess::handle(*this);
  // Read once, so a limit changed during the wait applies from the next receive. With 0 the wait
  // has no time limit.
  const std::int64_t limit = shared_->receive_limit_ms;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Checked before the socket itself, so after shutdown_both a receive reports ended even if
    // bytes are still waiting.
    if (shared_->shut) return IoResult{0, IoStatus::ended, {}};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(h, &readable);
    // Each slice is 100 ms, which bounds how long a shutdown from another thread can go unnoticed.
    timeval slice{0, 100'000};
    const int rc = select(0, &readable, nullptr, nullptr, &slice);
    if (rc == SOCKET_ERROR) return io_failure(WSAGetLastError());
    if (rc > 0) break;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // The limit is checked between slices, so 250 ms is reported after the third one, at about 300
    // ms.
    if (limit > 0 && waited.count() >= limit) return IoResult{0, IoStatus::would_block, {}};
  }
  // recv takes an int length, so a larger buffer is filled only in part and the caller reads on.
  const int want = static_cast<int>(std::min<std::size_t>(into.size(), 0x7FFFFFFF));
  const int n = ::recv(SocketAccess::handle(*this), reinterpret_cast<char*>(into.data()), want, 0);
  if (n > 0) return IoResult{static_cast<std::size_t>(n), IoStatus::ok, {}};
  // Zero bytes mean the peer closed, unless the buffer was empty and nothing was asked for.
  if (n == 0) return IoResult{0, into.empty() ? IoStatus::ok : IoStatus::ended, {}};
  return io_failure(WSAGetLastError());
}

IoResult Socket::send(std::span<const std::uint8_t> bytes) {
  // The length is capped to fit an int; send_all goes on with the bytes that remain.
  const int want = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  const int n = ::send(SocketAccess::handle(*this), reinterpret_cast<const char*>(bytes.data()), want, 0);
  if (n >= 0) return IoResult{static_cast<std::size_t>(n), IoStatus::ok, {}};
  return io_failure(WSAGetLastError());
}

std::string Socket::timed_out_text() { return error_text(WSAETIMEDOUT); }

void Socket::shutdown_both() {
  shared_->shut = true;
  if (!valid()) return;
  const SOCKET h = SocketAccess::handle(*this);
  ::shutdown(h, SD_BOTH);
  // A send blocked on a peer that stopped reading is not woken by the shutdown; aborting the
  // handle's pending calls is. Closing the handle here would wake it too, but another thread
  // may still be about to use the handle, and its number could by then name a new socket.
  // Calls that start after this fail on the shut-down socket.
  CancelIoEx(reinterpret_cast<HANDLE>(h), nullptr);
}

void Socket::close() {
  if (valid()) {
    closesocket(SocketAccess::handle(*this));
    // Marking the handle invalid makes a second close, or the destructor after it, do nothing.
    handle_ = invalid_handle;
  }
}

// Winsock keeps its last error per thread, so call this on the thread that failed and before
// another socket call.
std::string last_socket_error_text() { return error_text(WSAGetLastError()); }

bool sockets_ready() {
  static const bool ready = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

}  // namespace quillimar::os
