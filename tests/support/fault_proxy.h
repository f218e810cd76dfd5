#pragma once
// A loopback TCP relay between a client and a server that can spoil one direction on
// purpose: cut the connection after N bytes, stall, flip a bit, or swap two chunks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/os/socket.h"

namespace quillimar::testing {

struct Fault {
  enum class Kind { none, cut_after, stall_after, flip_bit, swap_chunks };
  Kind kind = Kind::none;
  std::uint64_t offset = 0;         // cut/stall after this many bytes; byte to flip; first chunk
  std::uint8_t bit = 0;             // flip_bit: which bit of that byte
  std::uint64_t second_offset = 0;  // swap_chunks: where the second chunk starts
  std::uint64_t length = 0;         // swap_chunks: size of each chunk

  static Fault none_() { return {}; }
  static Fault cut_after(std::uint64_t n) { return {Kind::cut_after, n, 0, 0, 0}; }
  static Fault stall_after(std::uint64_t n) { return {Kind::stall_after, n, 0, 0, 0}; }
  static Fault flip_bit(std::uint64_t byte, std::uint8_t bit = 0) { return {Kind::flip_bit, byte, bit, 0, 0}; }
  static Fault swap_chunks(std::uint64_t first, std::uint64_t second, std::uint64_t length) {
    return {Kind::swap_chunks, first, 0, second, length};
  }
};

class FaultProxy {
 public:
  // Listens on a free loopback port and relays the first connection to target_port.
  // to_server spoils bytes from the client to the server, to_client the other way.
  FaultProxy(std::uint16_t target_port, Fault to_server, Fault to_client = {});
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // Lets a stalled direction go on.
  void release();
  // Bytes that went through from the client to the server, and back.
  std::uint64_t bytes_to_server() const { return relayed_[0]; }
  std::uint64_t bytes_to_client() const { return relayed_[1]; }

 private:
  struct Pump;
  void run();
  void pump(os::Socket& from, os::Socket& to, const Fault& fault, int direction);

  os::Socket listener_;
  std::uint16_t port_ = 0;
  std::uint16_t target_port_;
  Fault faults_[2];
  std::atomic<std::uint64_t> relayed_[2] = {0, 0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  os::Socket client_;
  os::Socket server_;
  std::thread thread_;
};

// Listens on a free port.
os::Socket listen_on_free_port();
// Connects to 127.0.0.1:port (a few seconds at most).
os::Socket connect_loopback(std::uint16_t port);
// Waits (blocking, a few seconds at most) for the next connection on a listener.
os::Socket accept_one(os::Socket& listener);

}  // namespace quillimar::testing
