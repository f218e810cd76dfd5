#include "core/engine/fast_switch.h"

#include <algorithm>
#include <limits>

#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "core/qr/code_link.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace {

// Both limits count from the start of the attempt, so leaving this PC's network adds six seconds
// and doesn't start the time again.
inline constexpr std::chrono::seconds switch_time_limit{22};
inline constexpr std::chrono::seconds switch_time_limit_after_move{28};
inline constexpr std::chrono::seconds check_stage_time_limit{10};
inline constexpr std::chrono::seconds fastok_wait_after_old_closed{3};
inline constexpr std::chrono::seconds big_batch_hold{12};
inline constexpr std::uint64_t big_batch_bytes = 100'000'000;
// An hour after the first failure in a row, and a week (7 x 86,400 seconds) after any later one.
inline constexpr std::uint64_t first_skip_seconds = 3'600;
inline constexpr std::uint64_t later_skip_seconds = 604'800;

// Index 0 is the keyword itself. The question mark stands in for a field the phone left out and is
// used in log lines only.
std::string field_or_unknown(const link::MessageParts& parts, std::size_t index) {
  return index < parts.head.size() ? std::string(parts.head[index]) : std::string("?");
}

// Zero stands for a frequency the phone didn't give. The form must contain {}, since replacing at
// a position that wasn't found throws; 5180 with "{} MHz" gives "5180 MHz".
std::string frequency_text(std::uint32_t mhz, std::string_view form) {
  if (mhz == 0) return "frequency not given";
  std::string out(form);
  out.replace(out.find("{}"), 2, std::to_string(mhz));
  return out;
}

// The phone's network details from FASTGO, or nothing when they cannot be used.
std::optional<qr::CodeInfo> read_fast_go(const link::MessageParts& parts) {
  if (parts.head.size() < 7) return std::nullopt;
  qr::CodeInfo info;
  info.network_name = std::string(parts.head[1]);
  info.passphrase = std::string(parts.head[2]);
  const std::string_view frequency = parts.head[3];
  if (!frequency.empty()) {
    const auto mhz = link::read_unsigned(frequency);
    if (!mhz || *mhz > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    info.frequency = static_cast<std::uint32_t>(*mhz);
  }
  info.code_secret = std::string(parts.head[4]);
  info.phone_address = qr::parse_ipv4(parts.head[5]);
  const auto port = link::read_unsigned(parts.head[6]);
  if (info.network_name.empty() || !info.phone_address || !port || *port == 0 || *port > 65'535) {
    return std::nullopt;
  }
  info.port = static_cast<std::uint16_t>(*port);
  return info;
}

// A switch given up on before it mattered: the batches it held back may go.
SwitchStep and_offer_next(SwitchStep step) {
  step.next = NextStep::offer_next_batch;
  return step;
}

// A link lost once is not lost again: the first reason stands.
SwitchStep and_lose_link(SwitchStep step, std::string why) {
  if (!step.lose_link) step.lose_link = std::move(why);
  return step;
}

}  // namespace

void FastSwitch::set_on(bool on) {
  if (on == setting_.on) return;
  setting_.on = on;
  session_.log(std::string("FAST: ") + (on ? "turned on" : "turned off") + " in Settings");
  if (on) {
    setting_.failures = 0;
    setting_.skip_until = 0;
    session_.emit(event::FastBackoff{0, 0});
  }
}

std::optional<std::string> FastSwitch::refusal() const {
  if (!setting_.on) return std::string("turned off in Settings");
  const std::uint64_t unix_now = session_.unix_seconds();
  if (setting_.skip_until > unix_now) {
    const std::uint64_t left = setting_.skip_until - unix_now;
    const std::string wait = left < 7'200 ? std::to_string(std::max<std::uint64_t>(1, (left + 59) / 60)) + " min"
                                          : std::to_string((left + 3'599) / 3'600) + " h";
    return "a switch failed on this PC not long ago; trying again in " + wait;
  }
  return std::nullopt;
}

void FastSwitch::offer(const SwitchFacts& facts) {
  // Only the side that showed the code can move to the phone's faster network.
  if (!facts.hosting || session_.link() == nullptr) return;
  if (const auto reason = refusal()) {
    session_.log("FAST: not offering to switch to the phone's 5 GHz network (" + *reason + ")");
    return;
  }
  session_.send(link::make_message(link::Keyword::FAST, {"1"}));
  offered_ = true;
}

std::optional<SwitchStep> FastSwitch::on_message(const link::MessageIn& message, const SwitchFacts& facts) {
  const link::MessageParts parts = link::split_message(message.text);
  const std::string_view keyword = parts.head.front();
  if (keyword == "FAST") {
    if (phone_can_offer_) return SwitchStep{};
    phone_can_offer_ = true;
    session_.log("FAST: \"" + session_.link()->peer_name + "\" can offer its 5 GHz network (FAST " +
                 field_or_unknown(parts, 1) + ")");
    return SwitchStep{};
  }
  if (keyword == "FASTNO") {
    const std::string code = field_or_unknown(parts, 1);
    if (attempt_) return abandon(std::nullopt, "FAST: the phone gave up (" + code + "); staying on 2.4 GHz");
    session_.log("FAST: the phone won't offer its network (" + code + ")");
    return SwitchStep{};
  }
  if (keyword == "FASTGO") {
    on_go(parts, facts);
    return SwitchStep{};
  }
  return std::nullopt;
}

void FastSwitch::on_go(const link::MessageParts& parts, const SwitchFacts& now_is) {
  auto refuse = [&](const char* code, const std::string& why) {
    session_.log("FAST: the PC can't switch (" + std::string(code) + ": " + why + "); staying on 2.4 GHz");
    session_.send(link::make_message(link::Keyword::FASTNO, {code}));
  };
  const std::optional<std::string> not_now = refusal();
  if (!now_is.hosting) return refuse(reason::not_supported, "this PC isn't the one showing the code");
  if (!session_.keys().key) return refuse(reason::not_supported, "there is no session key yet");
  if (not_now) return refuse(reason::not_supported, *not_now);
  if (!offered_) return refuse(reason::not_supported, "this PC didn't say it can switch");
  if (peer_is_pc_) return refuse(reason::not_supported, "the other side is a PC");
  if (attempt_) return refuse(reason::busy, "a switch is already under way");
  if (!now_is.connected || now_is.reconnecting || restoring_ || now_is.checks_pending) {
    return refuse(reason::busy, "the link is changing");
  }
  if (now_is.leaving) return refuse(reason::busy, "disconnecting");
  if (now_is.transferring) return refuse(reason::busy, "a transfer is under way");
  std::optional<qr::CodeInfo> phone = read_fast_go(parts);
  if (!phone) return refuse(reason::join_failed, "the phone's offer couldn't be read");

  phone->name = session_.link()->peer_name;
  session_.log("FAST: \"" + *phone->name + "\" offers its 5 GHz network \"" + phone->network_name + "\" (" +
               frequency_text(phone->frequency, "the phone's network is on {} MHz") + "); checking this PC's Wi-Fi");
  no_hold_ = false;
  Attempt a;
  a.phone = std::move(*phone);
  a.started = a.stage_at = session_.now();
  a.cancel = std::make_shared<std::atomic<bool>>(false);
  if (now_is.own_network) a.own_network = *now_is.own_network;
  attempt_ = std::move(a);
  session_.workers().start_fast_check(session_.number(), attempt_->phone.frequency, attempt_->cancel);
}

bool FastSwitch::stale(SessionNumber session, const SwitchCancel& of_switch) const {
  return session != session_.number() || !attempt_ || of_switch != attempt_->cancel;
}

SwitchStep FastSwitch::on_checked(result::FastChecked checked) {
  if (stale(checked.session, checked.of_switch) || attempt_->moved || attempt_->stage != SwitchStage::joining) {
    return {};
  }
  if (checked.refusal) {
    return and_offer_next(
        abandon(*checked.refusal, "FAST: the PC can't switch (" + *checked.refusal + "); staying on 2.4 GHz"));
  }
  if (!session_.link_open()) return abandon(std::nullopt, "FAST: the old link dropped during the switch; abandoned it");
  session_.send(link::make_message(link::Keyword::FASTMOVE, {}));
  attempt_->moved = true;
  attempt_->moved_at = attempt_->stage_at = session_.now();
  attempt_->join_running = true;
  session_.log(
      "FAST: leaving this PC's own network to join the phone's 5 GHz one (a Wi-Fi card is on one channel at a time)");
  session_.workers().start_fast_join(session_.number(), attempt_->phone, attempt_->cancel);
  return {};
}

SwitchStep FastSwitch::on_joined(result::FastJoined joined) {
  if (stale(joined.session, joined.of_switch) || !attempt_->join_running) {
    if (joined.phone_address) {
      session_.log("FAST: a join that was given up on has finished; leaving that network");
      session_.workers().leave_network();
    } else {
      session_.log("FAST: a join that was given up on has finished");
    }
    return {};
  }
  attempt_->join_running = false;
  if (!joined.phone_address) {
    const std::string error = joined.error.empty() ? std::string("no address for the phone") : joined.error;
    return abandon(std::string(reason::join_failed),
                   "FAST: couldn't join the phone's network (" + error + "); staying on 2.4 GHz");
  }
  const std::string address = qr::ipv4_text(*joined.phone_address);
  attempt_->joined_address = joined.phone_address;
  session_.log("FAST: joined in " + one_decimal(seconds_between(attempt_->moved_at, session_.now())) +
               " s; connecting to the phone at " + address);
  set_stage(SwitchStage::connecting);
  const Instant deadline = attempt_->started + switch_time_limit_after_move;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - session_.now());
  session_.workers().start_switch_link(session_.number(), address, attempt_->phone.port,
                                       std::max(left, std::chrono::milliseconds(0)), attempt_->cancel);
  return {};
}

SwitchStep FastSwitch::on_link_opened(result::FastLinkOpened opened) {
  if (stale(opened.session, opened.of_switch) || attempt_->stage != SwitchStage::connecting || attempt_->link) {
    opened.socket.close();
    return {};
  }
  if (!opened.socket.valid()) {
    return abandon(std::string(reason::connect_failed),
                   "FAST: couldn't connect on the phone's network (" + opened.error + "); staying on 2.4 GHz");
  }
  const std::string peer = opened.socket.peer_text();
  std::uint32_t number = 0;
  link::StartResult started = session_.start_link(std::move(opened.socket), number);
  if (!started.link) {
    return abandon(std::string(reason::connect_failed),
                   "FAST: couldn't start the switch link (" + started.error + "); staying on 2.4 GHz");
  }
  attempt_->link = started.link;
  attempt_->link_number = number;
  session_.log("FAST: switch link " + std::to_string(number) + " open (" + peer + "); checking it");
  // On the phone's network the phone's code is the one in use: this PC proves it, and the session key.
  attempt_->check.emplace(link::Role::scanning, attempt_->phone.code_secret, session_.start().pc_name,
                          session_.wording().the_phone());
  set_stage(SwitchStage::checking);
  return {};
}

std::optional<SwitchStep> FastSwitch::on_link(const link::LinkMessage& message) {
  if (!attempt_ || !attempt_->link || message.link != attempt_->link_number) return std::nullopt;
  if (const auto* closed = std::get_if<link::Closed>(&message.report)) {
    if (attempt_->old_link_closed || attempt_->waiting_since_old_closed) {
      const std::string lost = attempt_->old_link_reason;
      return and_lose_link(
          abandon(std::nullopt,
                  "FAST: the switch link closed too (" + closed->reason + "); reconnecting as before the switch"),
          lost.empty() ? closed->reason : lost);
    }
    return and_offer_next(
        abandon(std::string(reason::check_failed),
                "FAST: the switch link closed before the switch (" + closed->reason + "); staying on 2.4 GHz"));
  }
  const auto* in = std::get_if<link::MessageIn>(&message.report);
  if (in == nullptr) return SwitchStep{};
  if (attempt_->stage != SwitchStage::checked) {
    return on_check(attempt_->check->handle(*in, *attempt_->link, session_.keys()));
  }
  if (!in->sealed) {
    session_.log("QR: ignored a message that wasn't encrypted");
    return SwitchStep{};
  }
  const link::MessageParts parts = link::split_message(in->text);
  const std::string_view keyword = parts.head.front();
  if (keyword == "FASTOK") return done();
  if (keyword == "FASTNO") {
    return and_offer_next(
        abandon(std::nullopt, "FAST: the phone gave up (" + field_or_unknown(parts, 1) + "); staying on 2.4 GHz"));
  }
  // The keyword only: other fields may name files.
  session_.log("FAST: unexpected message on the switch link: " +
               std::string(text::first_characters(text::is_valid_utf8(keyword) ? keyword : "?", 40)));
  return SwitchStep{};
}

SwitchStep FastSwitch::on_check(link::CheckResult result) {
  switch (result.kind) {
    case link::CheckResult::Kind::pending:
      if (!result.log_line.empty()) session_.log(result.log_line);
      return {};
    case link::CheckResult::Kind::passed:
      set_stage(SwitchStage::checked);
      session_.log("FAST: switch link checked");
      return {};
    case link::CheckResult::Kind::close:
      // An unusable code secret from the phone: its messages are dropped and the deadline decides.
      if (result.reason == "bad code") return {};
      if (result.phone_failed) {
        return abandon(std::string(reason::check_failed),
                       "FAST: the phone failed the check on the switch link; staying on 2.4 GHz");
      }
      return abandon(std::string(reason::check_failed),
                     "FAST: the switch link's check failed (" + result.reason + "); staying on 2.4 GHz");
  }
  return {};
}

SwitchStep FastSwitch::old_link_closed(const std::string& reason) {
  if (!attempt_) return and_lose_link({}, reason);
  if (attempt_->moved) {
    session_.log("FAST: the old link closed (this PC left its own network for the phone's)");
    attempt_->old_link_closed = true;
    attempt_->old_link_reason = reason;
    return {};
  }
  if (attempt_->stage >= SwitchStage::checking) {
    session_.log(
        "FAST: the old link closed while the switch link waits for the phone's answer; waiting a moment for it");
    attempt_->waiting_since_old_closed = session_.now();
    attempt_->old_link_reason = reason;
    return {};
  }
  return and_lose_link(abandon(std::nullopt, "FAST: the old link dropped during the switch; abandoned it"), reason);
}

void FastSwitch::move_session_link(std::shared_ptr<link::Link> link, std::uint32_t number) {
  std::string peer_name = session_.peer_name();
  std::string peer_version;
  if (SessionLink* old = session_.link()) {
    peer_name = old->peer_name;
    peer_version = old->peer_version;
    old->link->close_link("moved to the faster link");
  }
  session_.set_link(SessionLink{std::move(link), number, link::Role::scanning, peer_name, peer_version});
}

SwitchStep FastSwitch::done() {
  Attempt a = std::move(*attempt_);
  attempt_.reset();
  move_session_link(a.link, a.link_number);
  switched_ = true;
  hold_since_.reset();
  if (setting_.failures != 0 || setting_.skip_until != 0) {
    setting_.failures = 0;
    setting_.skip_until = 0;
    session_.emit(event::FastBackoff{0, 0});
  }
  session_.log("FAST: switched to the 5 GHz link in " + one_decimal(seconds_between(a.started, session_.now())) +
               " s (" + frequency_text(a.phone.frequency, "{} MHz") +
               "); this PC stopped hosting and is the phone's scanner now");
  SwitchStep step;
  // Later reconnects go where the switch link actually reached the phone.
  step.moved = SwitchStep::Moved{a.phone, a.joined_address.value_or(*a.phone.phone_address)};
  return and_offer_next(std::move(step));
}

SwitchStep FastSwitch::abandon(std::optional<std::string> code, const std::string& log_text, AfterAbandon after) {
  if (!attempt_) return {};
  Attempt a = std::move(*attempt_);
  attempt_.reset();
  a.cancel->store(true);
  if (a.link) a.link->close_link("switch abandoned");
  session_.log(log_text);
  if (!a.moved) {
    if (code && session_.link_open()) session_.send(link::make_message(link::Keyword::FASTNO, {*code}));
    return {};
  }
  const std::uint32_t before = setting_.failures;
  if (setting_.failures < std::numeric_limits<std::uint32_t>::max()) ++setting_.failures;
  setting_.skip_until = session_.unix_seconds() + (before == 0 ? first_skip_seconds : later_skip_seconds);
  no_hold_ = true;
  session_.emit(event::FastBackoff{setting_.skip_until, setting_.failures});
  if (after == AfterAbandon::session_ending) {
    // Nothing to bring back for a session that is over; the phone's network is left.
    session_.workers().leave_network();
  } else {
    session_.log("FAST: bringing this PC's own network back; the phone reconnects to it");
  }
  session_.log("FAST: a switch failed here " + std::to_string(setting_.failures) +
               " time(s) in a row; not offering one for " + (setting_.failures == 1 ? "an hour" : "a week"));
  if (after == AfterAbandon::session_ending) return {};
  if (a.own_network) {
    restoring_ = true;
    session_.workers().start_restore(session_.number(), a.own_network->network_name, a.own_network->passphrase);
  }
  const std::string why = "this PC left its network for the switch";
  if (session_.link()) session_.link()->link->close_link(why);
  if (after == AfterAbandon::lose_link) return and_lose_link({}, why);
  return {};
}

void FastSwitch::on_own_network_back(result::OwnNetworkBack back) {
  if (back.session != session_.number()) {
    if (back.ok) session_.workers().take_down_hosting();
    return;
  }
  restoring_ = false;
  if (back.ok) {
    const std::string own = back.own_address ? " (this PC is " + qr::ipv4_text(*back.own_address) + ")" : "";
    session_.log("FAST: this PC's own network is back" + own + "; waiting for the phone");
  } else {
    session_.log("FAST: couldn't bring this PC's own network back: " + back.error);
  }
}

void FastSwitch::set_stage(SwitchStage stage) {
  attempt_->stage = stage;
  attempt_->stage_at = session_.now();
}

Instant FastSwitch::give_up_at() const {
  Instant deadline = attempt_->started + (attempt_->moved ? switch_time_limit_after_move : switch_time_limit);
  if (attempt_->stage >= SwitchStage::checking) {
    deadline = std::max(deadline, attempt_->stage_at + check_stage_time_limit);
  }
  return deadline;
}

Deadline FastSwitch::next_deadline() const {
  Deadline due;
  if (attempt_) {
    due = once_past(give_up_at(), Duration::zero());
    if (attempt_->waiting_since_old_closed) {
      due = earliest(due, once_past(*attempt_->waiting_since_old_closed, fastok_wait_after_old_closed));
    }
  }
  if (hold_since_) due = earliest(due, once_past(*hold_since_, big_batch_hold));
  return due;
}

SwitchStep FastSwitch::check_timers(Instant at, const SwitchFacts& facts) {
  // The hold ends with a switch under way, or once it no longer applies; it is looked at before
  // the switch's own timers so that the facts handed in are still the present ones.
  if (hold_since_ && (attempt_ || !holds_batch(facts))) hold_since_.reset();
  if (hold_since_ && at - *hold_since_ > big_batch_hold) {
    hold_since_.reset();
    no_hold_ = true;
    session_.log("FAST: the phone didn't offer its network in time; sending over 2.4 GHz");
    return and_offer_next({});
  }
  if (!attempt_) return {};
  if (at > give_up_at()) {
    const char* code = attempt_->stage == SwitchStage::joining      ? reason::join_failed
                       : attempt_->stage == SwitchStage::connecting ? reason::connect_failed
                                                                    : reason::check_failed;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(at - attempt_->started).count();
    return and_offer_next(abandon(std::string(code), "FAST: gave up (" + std::string(code) + ": not done in " +
                                                         std::to_string(whole) + " s); staying on 2.4 GHz"));
  }
  if (attempt_->waiting_since_old_closed && at - *attempt_->waiting_since_old_closed > fastok_wait_after_old_closed) {
    const std::string lost = attempt_->old_link_reason;
    return and_lose_link(
        abandon(std::nullopt,
                "FAST: the old link dropped and no FASTOK came on the switch link; reconnecting as before the switch"),
        lost);
  }
  return {};
}

bool FastSwitch::holds_batch(const SwitchFacts& now_is) {
  const std::uint64_t total = now_is.queued_bytes;
  const bool applies = total >= big_batch_bytes && setting_.on && phone_can_offer_ && !peer_is_pc_ &&
                       !switched_ && !no_hold_ && !now_is.reconnecting && now_is.hosting && offered_ && !refusal();
  if (!applies) {
    hold_since_.reset();
    return false;
  }
  if (!hold_since_) {
    hold_since_ = session_.now();
    session_.log("FAST: holding a big batch (" + i18n::format_size(total) + ") for the phone's 5 GHz network");
  }
  return true;
}

void FastSwitch::session_ended() {
  // A session that ends has no link left to lose and no batch to offer.
  static_cast<void>(
      abandon(std::nullopt, "FAST: the session ended during the switch", AfterAbandon::session_ending));
  offered_ = false;
  phone_can_offer_ = false;
  peer_is_pc_ = false;
  no_hold_ = false;
  hold_since_.reset();
  restoring_ = false;
  switched_ = false;
}

}  // namespace quillimar::engine
