#pragma once
// A loopback relay that passes every connection on to a target port and can cut the live
// ones at any moment, standing in for a Wi-Fi link that drops and comes back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/os/socket.h"

namespace quillimar::testing {

class CuttingRelay {
 public:
  explicit CuttingRelay(std::uint16_t target_port);
  ~CuttingRelay();
  CuttingRelay(const CuttingRelay&) = delete;
  CuttingRelay& operator=(const CuttingRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // Ends every connection that is open now, in both directions.
  void cut();
  // Cuts once this many more bytes went through (both directions together).
  void cut_after(std::uint64_t bytes);
  // Refused connections are closed at once, as if the other side were gone.
  void refuse(bool on) { refusing_ = on; }
  int connections() const { return connections_; }
  std::uint64_t bytes_relayed() const { return relayed_; }

 private:
  struct Pair {
    os::Socket client;
    os::Socket server;
    std::thread forth;
    std::thread back;
  };
  void accept_loop();
  void pump(os::Socket& from, os::Socket& to);

  os::Socket listener_;
  std::uint16_t port_ = 0;
  std::uint16_t target_port_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refusing_{false};
  std::atomic<int> connections_{0};
  std::atomic<std::uint64_t> relayed_{0};
  std::atomic<std::uint64_t> cut_at_{UINT64_MAX};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Pair>> pairs_;
  std::thread thread_;
};

}  // namespace quillimar::testing
