#pragma once
// Moving the session to the phone's own 5 GHz network: this PC stops hosting, joins the
// phone's network, checks a second link there with the session key and drops the old one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/engine/deadline.h"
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

class FastSwitch {
 public:
  // What the switch needs of the session beyond the shared session.
  class Host {
   public:
    virtual ~Host() = default;
    // What a switch may not start during, asked in this order.
    struct Conditions {
      bool hosting = false;
      bool connected = false;
      bool reconnecting = false;
      bool checks_pending = false;
      bool leaving = false;
      bool transferring = false;
    };
    virtual Conditions conditions() const = 0;
    // The phone's name on the session link.
    virtual std::string session_peer_name() const = 0;
    virtual std::uint64_t queued_bytes() const = 0;
    // The network this PC shows in its code, while it shows one.
    virtual const qr::CodeInfo* own_network() const = 0;
    // The session moves onto the checked switch link; this PC no longer shows a code.
    virtual void move_session(std::shared_ptr<link::Link> link, std::uint32_t number, const qr::CodeInfo& phone,
                              std::uint32_t phone_address) = 0;
    virtual void close_session_link(const std::string& why) = 0;
    // The session link is gone: reconnecting starts, or the session ends.
    virtual void lose_session_link(const std::string& why) = 0;
    virtual void offer_next_batch() = 0;
  };

  FastSwitch(Session& session, Host& host, FastSetting setting)
      : session_(session), host_(host), setting_(setting) {}

  void set_on(bool on);
  // The phone learns once per session whether this PC can switch.
  void offer();
  void set_peer_is_pc(bool is_pc) { peer_is_pc_ = is_pc; }
  // FAST, FASTNO and FASTGO on the session link; false for any other message.
  bool on_message(const link::MessageIn& message);
  // A report of the switch link; false when the report is another link's.
  bool on_link(const link::LinkMessage& message);
  void on_checked(result::FastChecked checked);
  void on_joined(result::FastJoined joined);
  void on_link_opened(result::FastLinkOpened opened);
  void on_own_network_back(result::OwnNetworkBack back);
  // The session link closed during a switch; false when the loss handling is to follow.
  bool old_link_closed(const std::string& reason);
  // Does nothing without a switch under way.
  void abandon(std::optional<std::string> code, const std::string& log_text,
               AfterAbandon after = AfterAbandon::lose_link);
  void check_timers(Instant now);
  Deadline next_deadline() const;
  // True while a big batch waits for the faster network.
  bool holds_batch();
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
  };

  // Past it the switch is given up on.
  Instant give_up_at() const;
  std::optional<std::string> refusal() const;
  void on_go(const link::MessageParts& parts);
  void on_check(link::CheckResult result);
  void done();
  void set_stage(SwitchStage stage);
  bool stale(SessionNumber session, const SwitchCancel& of_switch) const;

  Session& session_;
  Host& host_;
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
