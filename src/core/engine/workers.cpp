#include "core/engine/workers.h"

#include <algorithm>

#include "core/os/thread_name.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"

namespace quillimar::engine {

namespace {

class SystemNet final : public Net {
 public:
  os::SocketResult listen(std::uint16_t port) override { return os::Socket::listen_ipv4(port); }
  os::SocketResult connect(const std::string& host, std::uint16_t port,
                           std::chrono::milliseconds time_limit) override {
    return os::Socket::connect(host, port, time_limit);
  }
  void pause(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }
};

bool cycles(std::uint16_t port, bool typed) { return typed && port == codes::typed_code_ports[0]; }

template <typename Work>
void run_detached(const char* name, Work work) {
  std::thread([name, work = std::move(work)]() mutable {
    os::set_current_thread_name(name);
    work();
  }).detach();
}

}  // namespace

Net& system_net() {
  static SystemNet net;
  return net;
}

std::uint16_t connect_port(std::uint16_t port, bool typed, int attempt) {
  if (!cycles(port, typed)) return port;
  return codes::typed_code_ports[static_cast<std::size_t>(attempt) % codes::typed_code_ports.size()];
}

std::chrono::milliseconds connect_time_limit(std::uint16_t port, bool typed, int attempt) {
  return cycles(port, typed) && attempt < 4 ? short_connect_limit : connect_limit;
}

result::Connected connect_with_retries(Net& net, const std::string& host, std::uint16_t port, bool typed,
                                       SessionNumber session) {
  result::Connected out;
  out.session = session;
  for (int attempt = 0; attempt < connect_attempts; ++attempt) {
    const std::uint16_t this_port = connect_port(port, typed, attempt);
    os::SocketResult got = net.connect(host, this_port, connect_time_limit(port, typed, attempt));
    if (got.ok()) {
      out.socket = std::move(got.socket);
      out.error.clear();
      return out;
    }
    out.error = "port " + std::to_string(this_port) + ": " + got.error;
    if (attempt + 1 < connect_attempts) {
      const bool same = connect_port(port, typed, attempt + 1) == this_port;
      net.pause(same ? pause_same_port : pause_next_port);
    }
  }
  return out;
}

void run_listener(os::Socket socket, const std::atomic<bool>& stop, SessionNumber session,
                  const Sender<EngineMessage>& sender, Net& net) {
  socket.set_non_blocking(true);
  while (!stop.load()) {
    os::SocketResult accepted = socket.accept();
    if (accepted.ok()) {
      // Connections are handed over blocking, as links expect.
      accepted.socket.set_non_blocking(false);
      sender.send(EngineMessage{result::Incoming{session, std::move(accepted.socket)}});
    } else if (accepted.status == os::IoStatus::would_block) {
      net.pause(std::chrono::milliseconds(100));
    } else {
      net.pause(std::chrono::milliseconds(500));
    }
  }
  socket.close();
}

ThreadWorkers::ThreadWorkers(std::shared_ptr<Platform> platform, Sender<EngineMessage> sender, Net& net)
    : platform_(std::move(platform)), sender_(std::move(sender)), net_(net) {}

ThreadWorkers::~ThreadWorkers() {
  for (auto& [stop, thread] : listeners_) {
    stop->store(true);
    if (thread.joinable()) thread.join();
  }
}

void ThreadWorkers::start_hosting(SessionNumber session, std::string network_name, std::string passphrase) {
  run_detached("hosting", [platform = platform_, sender = sender_, session, network_name = std::move(network_name),
                           passphrase = std::move(passphrase)] {
    AddressResult got = platform->start_hosting(network_name, passphrase);
    result::Hosted hosted{session, got.ok(), got.address, got.error};
    sender.send(EngineMessage{std::move(hosted)});
  });
}

void ThreadWorkers::take_down_hosting() {
  run_detached("hosting stop", [platform = platform_] { platform->stop_hosting(); });
}

void ThreadWorkers::start_join(SessionNumber session, codes::CodeInfo phone) {
  run_detached("join", [platform = platform_, sender = sender_, session, phone = std::move(phone)] {
    AddressResult got = platform->join_phone_network(phone);
    result::Joined joined{session, got.ok() ? got.address : std::nullopt, got.error};
    if (got.ok() && !joined.phone_address) joined.error = "no address for the phone";
    sender.send(EngineMessage{std::move(joined)});
  });
}

void ThreadWorkers::leave_network() {
  run_detached("leave", [platform = platform_] { platform->leave_phone_network(); });
}

void ThreadWorkers::start_connect(SessionNumber session, std::string host, std::uint16_t port, bool typed) {
  run_detached("connect", [sender = sender_, net = &net_, session, host = std::move(host), port, typed] {
    sender.send(EngineMessage{connect_with_retries(*net, host, port, typed, session)});
  });
}

void ThreadWorkers::start_listener(os::Socket socket, std::shared_ptr<std::atomic<bool>> stop,
                                   SessionNumber session) {
  std::thread thread([socket = std::move(socket), stop, session, sender = sender_, net = &net_]() mutable {
    os::set_current_thread_name("listener");
    run_listener(std::move(socket), *stop, session, sender, *net);
  });
  listeners_.emplace_back(std::move(stop), std::move(thread));
}

}  // namespace quillimar::engine
