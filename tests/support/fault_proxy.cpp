/*
 * Relays one loopback connection while damaging its bytes at chosen offsets, and provides the
 * small socket helpers for that. run accepts a client, connects to the target, then pumps one
 * direction on its own thread and the other on a second. Offsets count from the start of a
 * direction's stream, so a fault lands on the same byte however TCP splits the data. Stopping
 * needs the stall released as well as the sockets shut down, since a stalled pump is not waiting
 * on a socket.
 */
#include "support/fault_proxy.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace quillimar::testing {

using namespace std::chrono_literals;

os::Socket listen_on_free_port() {
  os::SocketResult listening = os::Socket::listen_ipv4(0);
  if (!listening.ok()) throw std::runtime_error("cannot listen: " + listening.error);
  return std::move(listening.socket);
}

os::Socket connect_loopback(std::uint16_t port) {
  os::SocketResult result = os::Socket::connect("127.0.0.1", port, 5s);
  if (!result.ok()) throw std::runtime_error("connect to loopback failed: " + result.error);
  return std::move(result.socket);
}

os::Socket accept_one(os::Socket& listener) {
  // Non-blocking, so the loop can notice its deadline; the listener is left in that mode.
  // would_block means try again, while failed throws at once.
  listener.set_non_blocking(true);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    os::SocketResult result = listener.accept();
    if (result.ok()) return std::move(result.socket);
    if (result.status == os::IoStatus::failed) throw std::runtime_error("accept failed: " + result.error);
    std::this_thread::sleep_for(2ms);
  }
  throw std::runtime_error("nothing connected");
}

FaultProxy::FaultProxy(std::uint16_t target_port, Fault to_server, Fault to_client)
    : target_port_(target_port), faults_{to_server, to_client} {
  listener_ = listen_on_free_port();
  // Read before the thread starts, so the port is known as soon as the constructor returns.
  port_ = listener_.local_port();
  thread_ = std::thread([this] { run(); });
}

FaultProxy::~FaultProxy() {
  stop_ = true;
  release();
  {
    std::lock_guard lock(mutex_);
    client_.shutdown_both();
    server_.shutdown_both();
  }
  thread_.join();
}

void FaultProxy::release() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, or a pump that had just checked the flag could miss the notification and
    // sleep on. It stays set, so later stalls pass straight through.
    released_ = true;
  }
  released_cv_.notify_all();
}

void FaultProxy::run() {
  listener_.set_non_blocking(true);
  os::Socket client;
  while (!stop_) {
    os::SocketResult result = listener_.accept();
    if (result.ok()) {
      client = std::move(result.socket);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  if (stop_) return;
  os::SocketResult server = os::Socket::connect("127.0.0.1", target_port_, 5s);
  if (!server.ok()) return;
  {
    // The destructor may shut these members down from another thread, so they are filled in under
    // the lock.
    std::lock_guard lock(mutex_);
    client_ = std::move(client);
    server_ = std::move(server.socket);
  }
  // The last argument indexes relayed_: 1 is towards the client, 0 towards the server, matching
  // the order of faults_.
  std::thread back([this] { pump(server_, client_, faults_[1], 1); });
  pump(client_, server_, faults_[0], 0);
  back.join();
}

void FaultProxy::pump(os::Socket& from, os::Socket& to, const Fault& fault, int direction) {
  std::vector<std::uint8_t> buffer(65536);
  std::vector<std::uint8_t> held;  // swap_chunks: bytes kept back until both chunks are here
  std::uint64_t position = 0;      // bytes read so far in this direction
  bool swapped = false;
  // Takes the mutex itself, so it must not be called with the lock held. It ends both directions,
  // which also unblocks the other pump.
  const auto end_both = [&] {
    std::lock_guard lock(mutex_);
    client_.shutdown_both();
    server_.shutdown_both();
  };
  for (;;) {
    std::size_t want = buffer.size();
    if ((fault.kind == Fault::Kind::cut_after || fault.kind == Fault::Kind::stall_after) &&
        position < fault.offset) {
      // Shortens the read to end exactly at the offset: for offset 100 with 60 bytes read, at most
      // 40 more are taken.
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, fault.offset - position));
    }
    if (fault.kind == Fault::Kind::cut_after && position >= fault.offset) {
      end_both();
      return;
    }
    if (fault.kind == Fault::Kind::stall_after && position >= fault.offset) {
      std::unique_lock lock(mutex_);
      // Nothing is read during the stall, so the sender's data backs up in the socket buffers.
      released_cv_.wait(lock, [&] { return released_ || stop_.load(); });
    }
    const os::IoResult got = from.receive(std::span(buffer.data(), want));
    if (got.status == os::IoStatus::would_block) continue;
    if (got.status != os::IoStatus::ok || got.bytes == 0) {
      // The stream ended before the second chunk was complete, so the held bytes go out in their
      // original order.
      if (!held.empty()) to.send_all(held);
      end_both();
      return;
    }
    std::span<std::uint8_t> chunk(buffer.data(), got.bytes);
    if (fault.kind == Fault::Kind::flip_bit && fault.offset >= position &&
        fault.offset < position + got.bytes) {
      // The offset is made relative to this read: 70000 in a read starting at 65536 is index 4464.
      chunk[fault.offset - position] ^= static_cast<std::uint8_t>(1u << fault.bit);
    }
    const std::uint64_t chunk_start = position;
    position += got.bytes;
    if (fault.kind == Fault::Kind::swap_chunks && !swapped && position > fault.offset) {
      // Keep everything from the first chunk on until the second chunk is complete.
      const std::size_t skip = chunk_start < fault.offset ? static_cast<std::size_t>(fault.offset - chunk_start) : 0;
      // Bytes ahead of the first chunk go out at once, so held[0] is the byte at fault.offset.
      if (skip > 0 && to.send_all(chunk.first(skip)).status != os::IoStatus::ok) return;
      held.insert(held.end(), chunk.begin() + static_cast<std::ptrdiff_t>(skip), chunk.end());
      if (position >= fault.second_offset + fault.length) {
        const std::size_t a = 0;
        // With offset 100, second_offset 300 and length 50, the swap waits for 350 bytes, then
        // exchanges held 0 to 49 with 200 to 249. The two chunks must not overlap, as swap_ranges
        // requires.
        const auto b = static_cast<std::size_t>(fault.second_offset - fault.offset);
        std::swap_ranges(held.begin() + static_cast<std::ptrdiff_t>(a),
                         held.begin() + static_cast<std::ptrdiff_t>(a + fault.length),
                         held.begin() + static_cast<std::ptrdiff_t>(b));
        // From here on the bytes are forwarded normally.
        swapped = true;
        if (to.send_all(held).status != os::IoStatus::ok) return;
        relayed_[direction] += held.size();
        held.clear();
      }
      continue;
    }
    if (to.send_all(chunk).status != os::IoStatus::ok) {
      end_both();
      return;
    }
    relayed_[direction] += got.bytes;
  }
}

}  // namespace quillimar::testing
