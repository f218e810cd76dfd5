#pragma once
// Moving the session to the phone's own 5 GHz network: this PC stops hosting, joins the
// phone's network, checks a second link there with the session key and drops the old one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/engine/deadline.h"
#include "core/engine/next_step.h"
#include "core/engine/session.h"
#include "core/link/link.h"
#include "core/link/message.h"
#include "core/link/pairing.h"
#include "core/os/socket.h"
#include "core/qr/code_info.h"

namespace quillimar::engine {

// How far a switch has come.
enum class SwitchStage {
  joining,     // checking this PC's Wi-Fi, then leaving its network for the phone's
  connecting,  // on the phone's network: opening the switch link
  checking,    // the switch link proves the phone's code and the session key
  checked,     // waiting for the phone's FASTOK on the switch link
};

// Whether this PC switches, and how long it holds back after failed switches; kept in Settings.
struct FastSetting {
  bool on = true;
  std::uint32_t failures = 0;
  std::uint64_t skip_until = 0;  // Unix seconds
};

// What happens to the session link when a switch that moved is abandoned.
enum class AfterAbandon { lose_link, keep_link, session_ending };

// What only the engine knows, handed in where a switch may start or a batch be held back.
struct SwitchFacts {
  // What a switch may not start during, asked in this order.
  bool hosting = false;
  bool connected = false;
  bool reconnecting = false;
  bool checks_pending = false;
  bool leaving = false;
  bool transferring = false;
  std::uint64_t queued_bytes = 0;
  // The network this PC shows in its code, while it shows one: brought back when a switch fails.
  const qr::CodeInfo* own_network = nullptr;
};

// What the switch asks of the engine once it has handled something, carried out in this order.
struct [[nodiscard]] SwitchStep {
  // The session link is the switch link now: this PC no longer shows a code, and later reconnects
  // go to where the switch link reached the phone.
  struct Moved {
    qr::CodeInfo phone;
    std::uint32_t phone_address = 0;
  };
  std::optional<Moved> moved;
  // The session link is gone, for this reason: reconnecting starts, or the session ends.
  std::optional<std::string> lose_link;
  NextStep next = NextStep::none;
};

class FastSwitch {
 public:
  FastSwitch(Session& session, FastSetting setting) : session_(session), setting_(setting) {}

  void set_on(bool on);
  // The phone learns once per session whether this PC can switch.
  void offer(const SwitchFacts& facts);
  void set_peer_is_pc(bool is_pc) { peer_is_pc_ = is_pc; }
  // FAST, FASTNO and FASTGO on the session link; none for any other message.
  std::optional<SwitchStep> on_message(const link::MessageIn& message, const SwitchFacts& facts);
  // A report of the switch link; none when the report is another link's.
  std::optional<SwitchStep> on_link(const link::LinkMessage& message);
  SwitchStep on_checked(result::FastChecked checked);
  SwitchStep on_joined(result::FastJoined joined);
  SwitchStep on_link_opened(result::FastLinkOpened opened);
  void on_own_network_back(result::OwnNetworkBack back);
  // The session link closed: a switch under way may still carry the session on.
  SwitchStep old_link_closed(const std::string& reason);
  // Does nothing without a switch under way.
  SwitchStep abandon(std::optional<std::string> code, const std::string& log_text,
                     AfterAbandon after = AfterAbandon::lose_link);
  SwitchStep check_timers(Instant now, const SwitchFacts& facts);
  Deadline next_deadline() const;
  // True while a big batch waits for the faster network.
  bool holds_batch(const SwitchFacts& facts);
  void session_ended();

  bool under_way() const { return attempt_.has_value(); }
  // This PC left its own network for the phone's.
  bool moved() const { return attempt_ && attempt_->moved; }
  std::shared_ptr<link::Link> link() const { return attempt_ ? attempt_->link : nullptr; }

 private:
  struct Attempt {
    qr::CodeInfo phone;  // from FASTGO; frequency 0 when not given
    SwitchStage stage = SwitchStage::joining;
    Instant started{};
    Instant stage_at{};
    bool moved = false;  // FASTMOVE sent: this PC left its own network
    Instant moved_at{};
    bool join_running = false;
    std::shared_ptr<link::Link> link;
    std::uint32_t link_number = 0;
    std::optional<link::PairingCheck> check;
    bool old_link_closed = false;
    std::optional<Instant> waiting_since_old_closed;
    std::string old_link_reason;
    SwitchCancel cancel;
    std::optional<std::uint32_t> joined_address;
    // Unchanged while a switch is under way: only a session's end or a move changes it.
    std::optional<qr::CodeInfo> own_network;
  };

  // Past it the switch is given up on.
  Instant give_up_at() const;
  std::optional<std::string> refusal() const;
  void on_go(const link::MessageParts& parts, const SwitchFacts& facts);
  SwitchStep on_check(link::CheckResult result);
  SwitchStep done();
  // The checked switch link becomes the session link; the old one closes.
  void move_session_link(std::shared_ptr<link::Link> link, std::uint32_t number);
  void set_stage(SwitchStage stage);
  bool stale(SessionNumber session, const SwitchCancel& of_switch) const;

  Session& session_;
  FastSetting setting_;
  std::optional<Attempt> attempt_;
  bool offered_ = false;
  bool phone_can_offer_ = false;
  bool peer_is_pc_ = false;
  bool no_hold_ = false;
  std::optional<Instant> hold_since_;
  bool restoring_ = false;
  bool switched_ = false;
};

}  // namespace quillimar::engine
