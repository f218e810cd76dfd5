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

bool cycles(std::uint16_t port, bool typed) { return typed && qr::typed_code_port_index(port).has_value(); }

template <typename Work>
void run_detached(const char* name, Work work) {
  std::thread([name, work = std::move(work)]() mutable {
    os::set_current_thread_name(name);
    work();
  }).detach();
}


// The phone's address from a join, or the error: a join that worked without one counts as failed.
std::optional<std::uint32_t> joined_address(const AddressResult& got, std::string& error) {
  if (got.ok() && got.address) return got.address;
  error = got.ok() ? std::string("no address for the phone") : got.error;
  return std::nullopt;
}

void post_join_result(Platform& platform, const Sender<EngineMessage>& sender, SessionNumber session,
                      const qr::CodeInfo& phone, bool for_switch) {
  result::Joined joined{session, std::nullopt, {}};
  const AddressResult got = for_switch ? platform.join_for_switch(phone) : platform.join_phone_network(phone);
  joined.phone_address = joined_address(got, joined.error);
  joined.port = got.port;
  sender.send(EngineMessage{std::move(joined)});
}

}  // namespace

Net& system_net() {
  static SystemNet net;
  return net;
}

std::uint16_t connect_port(std::uint16_t port, bool typed, int attempt) {
  if (!cycles(port, typed)) return port;
  return qr::typed_code_port_after(port, static_cast<std::size_t>(attempt));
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
    out.port = this_port;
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

CodePort bind_code_port(Net& net, std::uint16_t fixed_port, SessionNumber session) {
  CodePort bound;
  bound.listening.session = session;
  std::vector<std::string>& refused = bound.listening.typed_ports_refused;
  std::string& error = bound.listening.error;
  const auto try_port = [&](std::uint16_t port) {
    os::SocketResult got = net.listen(port);
    if (!got.ok()) {
      error = port == 0 ? got.error : "port " + std::to_string(port) + ": " + got.error;
      return false;
    }
    bound.socket = std::move(got.socket);
    bound.listening.port = port != 0 ? port : bound.socket.local_port();
    error.clear();
    return true;
  };
  for (std::uint16_t port : qr::typed_code_ports) {
    if (try_port(port)) {
      refused.clear();
      return bound;
    }
    refused.push_back(error);
  }
  if (fixed_port != 0 && !qr::typed_code_port_index(fixed_port) && try_port(fixed_port)) return bound;
  try_port(0);
  return bound;
}

void run_listener(os::Socket socket, const os::StopSignal& stop, SessionNumber session,
                  const Sender<EngineMessage>& sender, Net& net) {
  socket.set_non_blocking(true);
  while (!stop.is_set()) {
    os::SocketResult accepted = socket.accept();
    if (accepted.ok()) {
      // Connections are handed over blocking, as links expect.
      accepted.socket.set_non_blocking(false);
      sender.send(EngineMessage{result::Incoming{session, std::move(accepted.socket)}});
    } else if (accepted.status == os::IoStatus::would_block) {
      socket.wait_readable(stop);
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
    stop->set();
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

void ThreadWorkers::start_join(SessionNumber session, qr::CodeInfo phone, bool for_switch) {
  run_detached("join", [platform = platform_, sender = sender_, session, phone = std::move(phone), for_switch] {
    post_join_result(*platform, sender, session, phone, for_switch);
  });
}

void ThreadWorkers::start_rejoin(SessionNumber session, qr::CodeInfo phone, bool for_switch) {
  run_detached("join", [platform = platform_, sender = sender_, session, phone = std::move(phone), for_switch] {
    platform->leave_phone_network();
    post_join_result(*platform, sender, session, phone, for_switch);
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

void ThreadWorkers::start_listener(SessionNumber session, std::shared_ptr<os::StopSignal> stop) {
  std::thread thread([platform = platform_, stop, session, sender = sender_, net = &net_] {
    os::set_current_thread_name("listener");
    CodePort bound = bind_code_port(*net, platform->fixed_port(), session);
    sender.send(EngineMessage{std::move(bound.listening)});
    if (bound.socket.valid()) run_listener(std::move(bound.socket), *stop, session, sender, *net);
  });
  listeners_.emplace_back(std::move(stop), std::move(thread));
}

void ThreadWorkers::finish_stopped_listeners() {
  std::erase_if(listeners_, [](auto& listener) {
    auto& [stop, thread] = listener;
    if (!stop->is_set()) return false;
    if (thread.joinable()) thread.join();
    return true;
  });
}

result::FastJoined join_for_switch_steps(Platform& platform, Net& net, const qr::CodeInfo& phone,
                                         const std::atomic<bool>& cancel, SessionNumber session) {
  result::FastJoined out;
  out.session = session;
  net.pause(pause_before_stopping_hosting);
  // Given up already: the network this machine hosts may be coming back for the phone.
  if (cancel.load()) {
    out.error = "ended";
    return out;
  }
  platform.stop_hosting_for_switch();
  // The card needs a moment off its own network before it can join another.
  net.pause(pause_before_switch_join);
  if (cancel.load()) {
    out.error = "ended";
    return out;
  }
  out.phone_address = joined_address(platform.join_for_switch(phone), out.error);
  return out;
}

result::FastLinkOpened open_switch_link(Net& net, const Clock& clock, const std::string& host,
                                        std::uint16_t port, Instant deadline, const std::atomic<bool>& cancel,
                                        SessionNumber session) {
  result::FastLinkOpened out;
  out.session = session;
  while (!cancel.load()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
    if (left.count() <= 0) break;
    os::SocketResult got = net.connect(host, port, std::min(left, connect_limit));
    if (got.ok()) {
      out.socket = std::move(got.socket);
      return out;
    }
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
    if (after.count() <= 0) break;
    net.pause(std::min(after, pause_between_switch_connects));
  }
  out.error = cancel.load() ? "ended" : "no time left";
  return out;
}

result::OwnNetworkBack restore_own_network(Platform& platform, Net& net, const std::string& network_name,
                                           const std::string& passphrase, SessionNumber session) {
  result::OwnNetworkBack out;
  out.session = session;
  platform.leave_phone_network();
  for (int attempt = 0; attempt < restore_tries; ++attempt) {
    if (attempt > 0) net.pause(pause_between_restores);
    AddressResult got = platform.start_hosting(network_name, passphrase);
    if (got.ok()) {
      out.ok = true;
      out.error.clear();
      out.own_address = got.address;
      return out;
    }
    out.error = got.error;
  }
  return out;
}

void ThreadWorkers::start_fast_check(SessionNumber session, std::uint32_t frequency_mhz, SwitchCancel cancel) {
  run_detached("fast check", [platform = platform_, sender = sender_, session, frequency_mhz, cancel] {
    result::FastChecked checked{session, std::nullopt, cancel};
    checked.refusal = cancel->load() ? std::optional<std::string>("busy") : platform->check_fast(frequency_mhz);
    sender.send(EngineMessage{std::move(checked)});
  });
}

void ThreadWorkers::start_fast_join(SessionNumber session, qr::CodeInfo phone, SwitchCancel cancel) {
  run_detached("fast join", [platform = platform_, sender = sender_, net = &net_, session, phone = std::move(phone),
                             cancel] {
    result::FastJoined joined = join_for_switch_steps(*platform, *net, phone, *cancel, session);
    joined.of_switch = cancel;
    sender.send(EngineMessage{std::move(joined)});
  });
}

void ThreadWorkers::start_switch_link(SessionNumber session, std::string host, std::uint16_t port,
                                      std::chrono::milliseconds time_left, SwitchCancel cancel) {
  run_detached("fast connect", [sender = sender_, net = &net_, session, host = std::move(host), port, time_left,
                                cancel] {
    const Clock& clock = system_clock();
    const Instant deadline = clock.now() + time_left;
    result::FastLinkOpened opened = open_switch_link(*net, clock, host, port, deadline, *cancel, session);
    opened.of_switch = cancel;
    sender.send(EngineMessage{std::move(opened)});
  });
}

void ThreadWorkers::start_restore(SessionNumber session, std::string network_name, std::string passphrase) {
  run_detached("fast restore", [platform = platform_, sender = sender_, net = &net_, session,
                                network_name = std::move(network_name), passphrase = std::move(passphrase)] {
    sender.send(EngineMessage{restore_own_network(*platform, *net, network_name, passphrase, session)});
  });
}

}  // namespace quillimar::engine
