/*
 * Relays loopback connections with one accepting thread and two pump threads per connection, one
 * for each direction. A cut shuts the sockets down instead of destroying them, which ends blocked
 * receives and lets the pumps finish. Pairs stay in the list until the destructor, so the
 * references held by the pumps remain valid.
 */
#include "support/cutting_relay.h"

#include <chrono>

#include "support/fault_proxy.h"

namespace quillimar::testing {

using namespace std::chrono_literals;

CuttingRelay::CuttingRelay(std::uint16_t target_port) : target_port_(target_port) {
  listener_ = listen_on_free_port();
  port_ = listener_.local_port();
  thread_ = std::thread([this] { accept_loop(); });
}

CuttingRelay::~CuttingRelay() {
  stop_ = true;
  // The accepting thread ends first, so no new pair can appear after the cut.
  thread_.join();
  cut();
  std::lock_guard lock(mutex_);
  for (auto& pair : pairs_) {
    pair->forth.join();
    pair->back.join();
  }
}

void CuttingRelay::cut() {
  std::lock_guard lock(mutex_);
  for (auto& pair : pairs_) {
    pair->client.shutdown_both();
    pair->server.shutdown_both();
  }
}

// Turns the count into a running total: 500 more after 1000 relayed cuts at 1500.
void CuttingRelay::cut_after(std::uint64_t bytes) { cut_at_ = relayed_ + bytes; }

void CuttingRelay::accept_loop() {
  listener_.set_non_blocking(true);
  while (!stop_) {
    os::SocketResult accepted = listener_.accept();
    if (!accepted.ok()) {
      std::this_thread::sleep_for(2ms);
      continue;
    }
    if (refusing_) {
      accepted.socket.shutdown_both();
      accepted.socket.close();
      continue;
    }
    accepted.socket.set_non_blocking(false);
    os::SocketResult server = os::Socket::connect("127.0.0.1", target_port_, 5s);
    if (!server.ok()) continue;
    ++connections_;
    auto pair = std::make_unique<Pair>();
    pair->client = std::move(accepted.socket);
    pair->server = std::move(server.socket);
    Pair* p = pair.get();
    // Held until the pair is listed, so a cut cannot fall between starting its pumps and recording
    // it.
    std::lock_guard lock(mutex_);
    p->forth = std::thread([this, p] { pump(p->client, p->server); });
    p->back = std::thread([this, p] { pump(p->server, p->client); });
    pairs_.push_back(std::move(pair));
  }
}

void CuttingRelay::pump(os::Socket& from, os::Socket& to) {
  std::vector<std::uint8_t> buffer(65'536);
  for (;;) {
    const os::IoResult got = from.receive(buffer);
    if (got.status == os::IoStatus::would_block) continue;
    if (got.status != os::IoStatus::ok || got.bytes == 0) break;
    if (to.send_all(std::span(buffer.data(), got.bytes)).status != os::IoStatus::ok) break;
    // Checked after the chunk was passed on, so a cut can come some bytes past the mark. Resetting
    // the mark makes it fire once.
    if ((relayed_ += got.bytes) >= cut_at_) {
      cut_at_ = UINT64_MAX;
      cut();
      break;
    }
  }
  from.shutdown_both();
  to.shutdown_both();
}

}  // namespace quillimar::testing
