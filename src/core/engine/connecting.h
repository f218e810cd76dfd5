#pragma once
// Getting to a checked link: showing a code (this PC's network and its listener) or using one
// (joining the phone's network and connecting), and the pairing checks on the links that
// arrive, until one passes and becomes the session link.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/deadline.h"
#include "core/engine/session.h"
#include "core/engine/workers.h"
#include "core/link/link.h"
#include "core/link/pairing.h"
#include "core/qr/code_info.h"
#include "core/qr/classify.h"

namespace quillimar::engine {

inline constexpr std::chrono::seconds firewall_hint_after{8};
inline constexpr std::chrono::seconds check_time_limit{10};
// A device's join is only learnt by asking the platform; asking this often still gives the
// firewall hint on time.
inline constexpr std::chrono::seconds device_join_recheck{4};
// Connections checked at the same time while this PC shows a code.
inline constexpr std::size_t max_pending_checks = 4;

// What connecting asks of the engine once it has handled something, carried out in this order.
struct [[nodiscard]] ConnectStep {
  struct Passed {
    std::shared_ptr<link::Link> link;
    std::uint32_t number = 0;
    std::string peer_name;
    link::Role role = link::Role::showing;
    std::string peer;  // "address:port"
  };
  // For the reconnect: a join or a connect of this session came back.
  bool join_returned = false;
  bool connect_returned = false;
  // The reconnect's attempt failed; the next one waits this long.
  std::optional<Duration> retry_after;
  // The reconnect's connect failed: it joins the phone's network again at once.
  bool rejoin = false;
  // A check passed: the link becomes the session link.
  std::optional<Passed> passed;
  // The session ends with this problem shown to the person.
  std::optional<std::string> problem;
};

class Connecting {
 public:
  explicit Connecting(Session& session) : session_(session) {}

  // The engine has entered ShowingCode under a new session number.
  void show_code();
  // The engine has entered Joining.
  void use_code(const qr::UsableCode& code);
  // Joins the phone's network again to get a lost phone back.
  void rejoin();
  ConnectStep on_listening(result::Listening listening);
  ConnectStep on_hosted(result::Hosted hosted);
  ConnectStep on_incoming(result::Incoming incoming);
  ConnectStep on_joined(result::Joined joined);
  ConnectStep on_connected(result::Connected connected);
  // A report of a link under check; none when the report is another link's.
  std::optional<ConnectStep> on_link(const link::LinkMessage& message);
  // A link's check passed: no join is under way any more.
  void check_passed() { join_in_progress_ = false; }
  ConnectStep check_timers(Instant now);
  Deadline next_deadline() const;
  // The session moved to the phone's faster network: this PC no longer shows a code.
  void moved_to(const qr::CodeInfo& phone);
  void stop_listening();
  void close_checks(const std::string& reason);
  // Forgets the codes and stops whatever still connects.
  void session_ended();

  // This PC shows its own network (and the phone joins it).
  bool hosting() const { return hosting_; }
  bool checks_pending() const { return !pending_.empty(); }
  // This PC is the joining side and nothing else is connecting just now.
  bool may_reconnect() const { return !hosting_ && join_target_ && !join_in_progress_ && pending_.empty(); }
  // The network this PC shows in its code, while it shows one.
  const qr::CodeInfo* own_network() const { return shown_ ? &shown_->info : nullptr; }
  std::uint16_t listening_port() const { return listening_port_; }
  std::vector<std::shared_ptr<link::Link>> checked_links() const;
  // The code shown, once its network is up, and the firewall hint.
  void fill_status(StatusSnapshot& s) const;

 private:
  struct ShownCode {
    qr::CodeInfo info;
    std::string link;
    std::optional<std::string> typed_code;
    bool network_up = false;
  };
  struct PendingLink {
    std::shared_ptr<link::Link> link;
    std::uint32_t number = 0;
    link::PairingCheck check;
    Instant opened;
    std::string peer;  // "address:port"
  };

  // Showing a code, no connection came and no hint was given yet.
  bool firewall_hint_may_come() const;
  void start_join_timer();
  bool open_link(os::Socket socket, link::Role role);
  // `number` names the pending link the result is for.
  ConnectStep apply_check_result(std::uint32_t number, link::CheckResult result);
  std::vector<PendingLink>::iterator pending_link(std::uint32_t number);
  ConnectStep after_pending_closed(const std::string& reason);
  // Getting a lost phone back.
  bool reconnecting() const { return session_.phase() == Phase::Reconnecting; }
  // A typed code turned away by another program's listener: the code may be shown on a
  // later typed-code port of that computer. False once every port had its turn.
  bool try_next_typed_port();
  // A new connection while every check is taken: the oldest one still silent makes room (the
  // oldest of all when each has spoken), so strangers who never speak keep nobody out.
  void make_room_for_a_check();

  Session& session_;
  bool hosting_ = false;

  // Showing a code.
  std::optional<ShownCode> shown_;
  std::uint16_t listening_port_ = 0;
  std::shared_ptr<os::StopSignal> listener_stop_;
  bool connection_arrived_ = false;
  bool firewall_hint_given_ = false;
  Instant device_join_asked_{};

  // Using a code.
  std::optional<qr::CodeInfo> join_target_;
  bool typed_code_ = false;
  std::string joined_address_;
  std::uint16_t connected_port_ = 0;
  std::vector<std::uint16_t> ports_turned_away_;
  bool join_in_progress_ = false;
  Instant join_started_{};
  std::uint32_t join_limit_seconds_ = 75;
  // The session moved to the phone's faster network: rejoins go there.
  bool on_faster_network_ = false;

  // Checks under way, oldest first; each has its own deadline.
  std::vector<PendingLink> pending_;
};

}  // namespace quillimar::engine
