#pragma once
// The blocking steps of connecting, each on a short-lived thread that posts one result
// tagged with its session number; and the listener that posts every accepted connection.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/channel.h"
#include "core/engine/platform.h"
#include "core/engine/types.h"
#include "core/os/socket.h"
#include "core/os/stop_signal.h"
#include "core/qr/code_info.h"

namespace quillimar::engine {

// Sockets and pauses, replaceable so tests can refuse ports and count attempts without waiting.
class Net {
 public:
  virtual ~Net() = default;
  virtual os::SocketResult listen(std::uint16_t port) = 0;
  virtual os::SocketResult connect(const std::string& host, std::uint16_t port,
                                   std::chrono::milliseconds time_limit) = 0;
  virtual void pause(std::chrono::milliseconds length) = 0;
};

Net& system_net();

inline constexpr int connect_attempts = 8;
inline constexpr std::chrono::milliseconds short_connect_limit{1'500};
inline constexpr std::chrono::milliseconds connect_limit{5'000};
inline constexpr std::chrono::milliseconds pause_same_port{700};
inline constexpr std::chrono::milliseconds pause_next_port{150};

// Port of attempt i: a typed code cycles through the four typed-code ports from the one given.
std::uint16_t connect_port(std::uint16_t port, bool typed, int attempt);
std::chrono::milliseconds connect_time_limit(std::uint16_t port, bool typed, int attempt);

// The listener's first step, on the calling thread: a port for typed codes when one is free,
// else the platform's fixed port, else any.
struct CodePort {
  os::Socket socket;  // valid when a port was had
  result::Listening listening;
};
CodePort bind_code_port(Net& net, std::uint16_t fixed_port, SessionNumber session);

// The connect worker's whole job, on the calling thread.
result::Connected connect_with_retries(Net& net, const std::string& host, std::uint16_t port, bool typed,
                                       SessionNumber session);

using SwitchCancel = std::shared_ptr<std::atomic<bool>>;

inline constexpr std::chrono::milliseconds pause_before_stopping_hosting{300};
inline constexpr std::chrono::milliseconds pause_before_switch_join{500};
inline constexpr std::chrono::milliseconds pause_between_switch_connects{500};
inline constexpr std::chrono::milliseconds pause_between_restores{2'000};
inline constexpr int restore_tries = 3;

// The fast switch's workers' whole jobs, on the calling thread.
// Waits, stops hosting, waits, then joins the phone's network; canceled on the way: "ended".
result::FastJoined join_for_switch_steps(Platform& platform, Net& net, const qr::CodeInfo& phone,
                                         const std::atomic<bool>& cancel, SessionNumber session);
// Connects until the deadline, each try limited by the time left; "no time left" after it.
result::FastLinkOpened open_switch_link(Net& net, const Clock& clock, const std::string& host,
                                        std::uint16_t port, Instant deadline, const std::atomic<bool>& cancel,
                                        SessionNumber session);
// Leaves the phone's network, then hosts this machine's own again, up to three tries.
result::OwnNetworkBack restore_own_network(Platform& platform, Net& net, const std::string& network_name,
                                           const std::string& passphrase, SessionNumber session);

class Workers {
 public:
  virtual ~Workers() = default;
  virtual void start_hosting(SessionNumber session, std::string network_name, std::string passphrase) = 0;
  // Takes a network this machine hosts down again (session end, or a stale Hosted).
  virtual void take_down_hosting() = 0;
  // for_switch: the phone's faster network, joined as a completed switch left it.
  virtual void start_join(SessionNumber session, qr::CodeInfo phone, bool for_switch = false) = 0;
  virtual void leave_network() = 0;
  // Leaves the phone's network and joins it again, in that order.
  virtual void start_rejoin(SessionNumber session, qr::CodeInfo phone, bool for_switch) {
    leave_network();
    start_join(session, std::move(phone), for_switch);
  }
  virtual void start_connect(SessionNumber session, std::string host, std::uint16_t port, bool typed) = 0;
  // Binds the code's port and posts Listening, then accepts until stop is set, posting
  // Incoming for each connection.
  virtual void start_listener(SessionNumber session, std::shared_ptr<os::StopSignal> stop) = 0;
  // Waits for listeners told to stop to let go of their ports, so that a code shown again at
  // once gets the first port for typed codes.
  virtual void finish_stopped_listeners() {}

  // The fast switch's steps. A set cancel flag means the switch was given up on.
  virtual void start_fast_check(SessionNumber session, std::uint32_t frequency_mhz, SwitchCancel cancel) = 0;
  virtual void start_fast_join(SessionNumber session, qr::CodeInfo phone, SwitchCancel cancel) = 0;
  virtual void start_switch_link(SessionNumber session, std::string host, std::uint16_t port,
                                 std::chrono::milliseconds time_left, SwitchCancel cancel) = 0;
  virtual void start_restore(SessionNumber session, std::string network_name, std::string passphrase) = 0;
};

// Real threads over the platform. Listener threads are joined when this is dropped (after
// their stop flags were set); the other workers run to their end on their own.
class ThreadWorkers final : public Workers {
 public:
  ThreadWorkers(std::shared_ptr<Platform> platform, Sender<EngineMessage> sender, Net& net);
  ~ThreadWorkers() override;

  void start_hosting(SessionNumber session, std::string network_name, std::string passphrase) override;
  void take_down_hosting() override;
  void start_join(SessionNumber session, qr::CodeInfo phone, bool for_switch = false) override;
  void leave_network() override;
  void start_rejoin(SessionNumber session, qr::CodeInfo phone, bool for_switch) override;
  void start_connect(SessionNumber session, std::string host, std::uint16_t port, bool typed) override;
  void start_listener(SessionNumber session, std::shared_ptr<os::StopSignal> stop) override;
  void finish_stopped_listeners() override;
  void start_fast_check(SessionNumber session, std::uint32_t frequency_mhz, SwitchCancel cancel) override;
  void start_fast_join(SessionNumber session, qr::CodeInfo phone, SwitchCancel cancel) override;
  void start_switch_link(SessionNumber session, std::string host, std::uint16_t port,
                         std::chrono::milliseconds time_left, SwitchCancel cancel) override;
  void start_restore(SessionNumber session, std::string network_name, std::string passphrase) override;

 private:
  std::shared_ptr<Platform> platform_;
  Sender<EngineMessage> sender_;
  Net& net_;
  std::vector<std::pair<std::shared_ptr<os::StopSignal>, std::thread>> listeners_;
};

// The listener's loop, on the calling thread.
void run_listener(os::Socket socket, const os::StopSignal& stop, SessionNumber session,
                  const Sender<EngineMessage>& sender, Net& net);

}  // namespace quillimar::engine
