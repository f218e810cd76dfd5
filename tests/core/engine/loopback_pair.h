#pragma once
// Two ends of one loopback connection: the engine's accepted end and the peer's.
#include "core/os/socket.h"
#include "support/fault_proxy.h"

namespace quillimar::engine {

struct SocketPair {
  os::Socket engine_side;
  os::Socket peer_side;
};

inline SocketPair loopback_pair() {
  os::SocketResult listening = os::Socket::listen_ipv4(0);
  os::Socket client = testing::connect_loopback(listening.socket.local_port());
  os::Socket server = testing::accept_one(listening.socket);
  return {std::move(server), std::move(client)};
}

}  // namespace quillimar::engine
