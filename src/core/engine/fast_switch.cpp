// Moving the session to the phone's own 5 GHz network: this PC stops hosting, joins the
// phone's network, checks a second link there with the session key and drops the old one.
#include <algorithm>
#include <limits>

#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "core/qr/code_link.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace {

inline constexpr std::chrono::seconds switch_time_limit{22};
inline constexpr std::chrono::seconds switch_time_limit_after_move{28};
inline constexpr std::chrono::seconds check_stage_time_limit{10};
inline constexpr std::chrono::seconds fastok_wait_after_old_closed{3};
inline constexpr std::chrono::seconds big_batch_hold{12};
inline constexpr std::uint64_t big_batch_bytes = 100'000'000;
inline constexpr std::uint64_t first_skip_seconds = 3'600;
inline constexpr std::uint64_t later_skip_seconds = 604'800;

std::string field_or_unknown(const link::MessageParts& parts, std::size_t index) {
  return index < parts.head.size() ? std::string(parts.head[index]) : std::string("?");
}

std::string frequency_text(std::uint32_t mhz, std::string_view form) {
  if (mhz == 0) return "frequency not given";
  std::string out(form);
  out.replace(out.find("{}"), 2, std::to_string(mhz));
  return out;
}

// The phone's network details from FASTGO, or nothing when they cannot be used.
std::optional<codes::CodeInfo> read_fast_go(const link::MessageParts& parts) {
  if (parts.head.size() < 7) return std::nullopt;
  codes::CodeInfo info;
  info.network_name = std::string(parts.head[1]);
  info.passphrase = std::string(parts.head[2]);
  const std::string_view frequency = parts.head[3];
  if (!frequency.empty()) {
    const auto mhz = link::read_unsigned(frequency);
    if (!mhz || *mhz > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    info.frequency = static_cast<std::uint32_t>(*mhz);
  }
  info.code_secret = std::string(parts.head[4]);
  info.phone_address = codes::parse_ipv4(parts.head[5]);
  const auto port = link::read_unsigned(parts.head[6]);
  if (info.network_name.empty() || !info.phone_address || !port || *port == 0 || *port > 65'535) {
    return std::nullopt;
  }
  info.port = static_cast<std::uint16_t>(*port);
  return info;
}

}  // namespace

std::optional<std::string> Engine::fast_refusal() const {
  if (!start_.fast) return std::string("turned off in Settings");
  const std::uint64_t unix_now = parts_.clock->unix_seconds();
  if (start_.fast_skip_until > unix_now) {
    const std::uint64_t left = start_.fast_skip_until - unix_now;
    const std::string wait = left < 7'200 ? std::to_string(std::max<std::uint64_t>(1, (left + 59) / 60)) + " min"
                                          : std::to_string((left + 3'599) / 3'600) + " h";
    return "a switch failed on this PC not long ago; trying again in " + wait;
  }
  return std::nullopt;
}

void Engine::offer_fast() {
  // Only the side that showed the code can move to the phone's faster network.
  if (!hosting_ || !session_link_) return;
  if (const auto reason = fast_refusal()) {
    log("FAST: not offering to switch to the phone's 5 GHz network (" + *reason + ")");
    return;
  }
  session_link_->link->send_message(link::make_message(link::Keyword::FAST, {"1"}));
  fast_offered_ = true;
}

bool Engine::on_fast_message(const link::MessageIn& message) {
  const link::MessageParts parts = link::split_message(message.text);
  const std::string_view keyword = parts.head.front();
  if (keyword == "FAST") {
    if (phone_can_offer_fast_) return true;
    phone_can_offer_fast_ = true;
    log("FAST: \"" + session_link_->peer_name + "\" can offer its 5 GHz network (FAST " +
        field_or_unknown(parts, 1) + ")");
    return true;
  }
  if (keyword == "FASTNO") {
    const std::string code = field_or_unknown(parts, 1);
    if (switch_) {
      abandon_switch(std::nullopt, "FAST: the phone gave up (" + code + "); staying on 2.4 GHz");
    } else {
      log("FAST: the phone won't offer its network (" + code + ")");
    }
    return true;
  }
  if (keyword == "FASTGO") {
    on_fast_go(parts);
    return true;
  }
  return false;
}

void Engine::on_fast_go(const link::MessageParts& parts) {
  std::optional<codes::CodeInfo> phone;
  auto refuse = [&](const char* code, const std::string& why) {
    log("FAST: the PC can't switch (" + std::string(code) + ": " + why + "); staying on 2.4 GHz");
    session_link_->link->send_message(link::make_message(link::Keyword::FASTNO, {code}));
  };
  const std::optional<std::string> not_now = fast_refusal();
  if (!hosting_) return refuse(reason::not_supported, "this PC isn't the one showing the code");
  if (!session_state_.key) return refuse(reason::not_supported, "there is no session key yet");
  if (not_now) return refuse(reason::not_supported, *not_now);
  if (!fast_offered_) return refuse(reason::not_supported, "this PC didn't say it can switch");
  if (peer_is_pc_) return refuse(reason::not_supported, "the other side is a PC");
  if (switch_) return refuse(reason::busy, "a switch is already under way");
  if (phase_ != Phase::Connected || reconnect_ || fast_restoring_ || !pending_.empty()) {
    return refuse(reason::busy, "the link is changing");
  }
  if (goodbye_at_ || peer_leaving_) return refuse(reason::busy, "disconnecting");
  if (sending_ || receiving_ || handed_over_) return refuse(reason::busy, "a transfer is under way");
  phone = read_fast_go(parts);
  if (!phone) return refuse(reason::join_failed, "the phone's offer couldn't be read");

  phone->name = session_link_->peer_name;
  log("FAST: \"" + session_link_->peer_name + "\" offers its 5 GHz network \"" + phone->network_name + "\" (" +
      frequency_text(phone->frequency, "the phone's network is on {} MHz") + "); checking this PC's Wi-Fi");
  no_hold_ = false;
  FastSwitch s;
  s.phone = std::move(*phone);
  s.started = s.stage_at = now();
  s.cancel = std::make_shared<std::atomic<bool>>(false);
  switch_ = std::move(s);
  parts_.workers->start_fast_check(session_, switch_->phone.frequency, switch_->cancel);
}

void Engine::on_fast_checked(result::FastChecked checked) {
  if (checked.session != session_ || !switch_ || checked.of_switch != switch_->cancel || switch_->moved ||
      switch_->stage != 0) {
    return;
  }
  if (checked.refusal) {
    abandon_switch(*checked.refusal, "FAST: the PC can't switch (" + *checked.refusal + "); staying on 2.4 GHz");
    start_offer();
    return;
  }
  if (!session_link_ || session_link_->link->closed()) {
    abandon_switch(std::nullopt, "FAST: the old link dropped during the switch; abandoned it");
    return;
  }
  session_link_->link->send_message(link::make_message(link::Keyword::FASTMOVE, {}));
  switch_->moved = true;
  switch_->moved_at = switch_->stage_at = now();
  switch_->join_running = true;
  log("FAST: leaving this PC's own network to join the phone's 5 GHz one (a Wi-Fi card is on one channel at a time)");
  parts_.workers->start_fast_join(session_, switch_->phone, switch_->cancel);
}

void Engine::on_fast_joined(result::FastJoined joined) {
  if (joined.session != session_ || !switch_ || joined.of_switch != switch_->cancel || !switch_->join_running) {
    if (joined.phone_address) {
      log("FAST: a join that was given up on has finished; leaving that network");
      parts_.workers->leave_network();
    } else {
      log("FAST: a join that was given up on has finished");
    }
    return;
  }
  switch_->join_running = false;
  if (!joined.phone_address) {
    const std::string error = joined.error.empty() ? std::string("no address for the phone") : joined.error;
    abandon_switch(std::string(reason::join_failed),
                   "FAST: couldn't join the phone's network (" + error + "); staying on 2.4 GHz");
    return;
  }
  const std::string address = codes::ipv4_text(*joined.phone_address);
  switch_->joined_address = joined.phone_address;
  log("FAST: joined in " + one_decimal(seconds_between(switch_->moved_at, now())) + " s; connecting to the phone at " +
      address);
  set_switch_stage(1);
  const Instant deadline = switch_->started + switch_time_limit_after_move;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
  parts_.workers->start_switch_link(session_, address, switch_->phone.port, std::max(left, std::chrono::milliseconds(0)),
                              switch_->cancel);
}

void Engine::on_fast_link_opened(result::FastLinkOpened opened) {
  if (opened.session != session_ || !switch_ || opened.of_switch != switch_->cancel || switch_->stage != 1 ||
      switch_->link) {
    opened.socket.close();
    return;
  }
  if (!opened.socket.valid()) {
    abandon_switch(std::string(reason::connect_failed),
                   "FAST: couldn't connect on the phone's network (" + opened.error + "); staying on 2.4 GHz");
    return;
  }
  const std::string peer = opened.socket.peer_text();
  const std::uint32_t number = ++link_counter_;
  auto sink = [sender = start_.sender](link::LinkMessage message) { sender.send(EngineMessage{std::move(message)}); };
  link::StartResult started = link::start_link(std::move(opened.socket), number,
                                               start_.download_folder / incoming_folder_name, sink, parts_.link_options);
  if (!started.link) {
    abandon_switch(std::string(reason::connect_failed),
                   "FAST: couldn't start the switch link (" + started.error + "); staying on 2.4 GHz");
    return;
  }
  switch_->link = started.link;
  switch_->link_number = number;
  set_switch_stage(2);
  log("FAST: switch link " + std::to_string(number) + " open (" + peer + "); checking it");
  // On the phone's network the phone's code is the one in use: this PC proves it, and the session key.
  switch_->check.emplace(link::Role::scanning, switch_->phone.code_secret, start_.pc_name, text("core_the_phone"));
  set_switch_stage(3);
}

bool Engine::on_switch_link(const link::LinkMessage& message) {
  if (!switch_ || !switch_->link || message.link != switch_->link_number) return false;
  if (const auto* closed = std::get_if<link::Closed>(&message.report)) {
    if (switch_->old_link_closed || switch_->waiting_since_old_closed) {
      const std::string lost = switch_->old_link_reason;
      abandon_switch(std::nullopt, "FAST: the switch link closed too (" + closed->reason +
                                       "); reconnecting as before the switch");
      session_link_lost(lost.empty() ? closed->reason : lost);
    } else {
      abandon_switch(std::string(reason::check_failed),
                     "FAST: the switch link closed before the switch (" + closed->reason + "); staying on 2.4 GHz");
      start_offer();
    }
    return true;
  }
  const auto* in = std::get_if<link::MessageIn>(&message.report);
  if (in == nullptr) return true;
  if (switch_->stage < 4) {
    on_switch_check(switch_->check->handle(*in, *switch_->link, session_state_));
    return true;
  }
  if (!in->sealed) {
    log("QR: ignored a message that wasn't encrypted");
    return true;
  }
  const link::MessageParts parts = link::split_message(in->text);
  const std::string_view keyword = parts.head.front();
  if (keyword == "FASTOK") {
    switch_done();
  } else if (keyword == "FASTNO") {
    abandon_switch(std::nullopt, "FAST: the phone gave up (" + field_or_unknown(parts, 1) + "); staying on 2.4 GHz");
    start_offer();
  } else {
    // The keyword only: other fields may name files.
    log("FAST: unexpected message on the switch link: " +
        std::string(text::first_characters(text::is_valid_utf8(keyword) ? keyword : "?", 40)));
  }
  return true;
}

void Engine::on_switch_check(link::CheckResult result) {
  switch (result.kind) {
    case link::CheckResult::Kind::pending:
      if (!result.log_line.empty()) log(result.log_line);
      return;
    case link::CheckResult::Kind::passed:
      set_switch_stage(4);
      log("FAST: switch link checked");
      return;
    case link::CheckResult::Kind::close:
      // An unusable code secret from the phone: its messages are dropped and the deadline decides.
      if (result.reason == "bad code") return;
      if (result.phone_failed) {
        abandon_switch(std::string(reason::check_failed),
                       "FAST: the phone failed the check on the switch link; staying on 2.4 GHz");
      } else {
        abandon_switch(std::string(reason::check_failed),
                       "FAST: the switch link's check failed (" + result.reason + "); staying on 2.4 GHz");
      }
      return;
  }
}

bool Engine::old_link_closed_during_switch(const std::string& reason) {
  if (!switch_) return false;
  if (switch_->moved) {
    log("FAST: the old link closed (this PC left its own network for the phone's)");
    switch_->old_link_closed = true;
    switch_->old_link_reason = reason;
    return true;
  }
  if (switch_->stage >= 3) {
    log("FAST: the old link closed while the switch link waits for the phone's answer; waiting a moment for it");
    switch_->waiting_since_old_closed = now();
    switch_->old_link_reason = reason;
    return true;
  }
  abandon_switch(std::nullopt, "FAST: the old link dropped during the switch; abandoned it");
  return false;
}

void Engine::switch_done() {
  FastSwitch s = std::move(*switch_);
  switch_.reset();
  std::string peer_name = peer_name_;
  std::string peer_version;
  if (session_link_) {
    peer_name = session_link_->peer_name;
    peer_version = session_link_->peer_version;
    session_link_->link->close_link("moved to the faster link");
  }
  session_link_ = SessionLink{s.link, s.link_number, link::Role::scanning, peer_name, peer_version};
  close_pending_links("this PC no longer shows a code");
  stop_listening();
  join_target_ = s.phone;
  typed_code_ = false;
  // Later reconnects go where the switch link actually reached the phone.
  last_address_ = PhoneAddress{codes::ipv4_text(s.joined_address.value_or(*s.phone.phone_address)), s.phone.port};
  hosting_ = false;
  switched_ = true;
  connection_arrived_ = false;
  firewall_hint_given_ = false;
  hold_since_.reset();
  if (start_.fast_failures != 0 || start_.fast_skip_until != 0) {
    start_.fast_failures = 0;
    start_.fast_skip_until = 0;
    emit(event::FastBackoff{0, 0});
  }
  log("FAST: switched to the 5 GHz link in " + one_decimal(seconds_between(s.started, now())) + " s (" +
      frequency_text(s.phone.frequency, "{} MHz") + "); this PC stopped hosting and is the phone's scanner now");
  start_offer();
}

void Engine::abandon_switch(std::optional<std::string> code, const std::string& log_text, AfterAbandon after) {
  if (!switch_) return;
  FastSwitch s = std::move(*switch_);
  switch_.reset();
  s.cancel->store(true);
  if (s.link) s.link->close_link("switch abandoned");
  log(log_text);
  if (!s.moved) {
    if (code && session_link_ && !session_link_->link->closed()) {
      session_link_->link->send_message(link::make_message(link::Keyword::FASTNO, {*code}));
    }
    return;
  }
  const std::uint32_t before = start_.fast_failures;
  if (start_.fast_failures < std::numeric_limits<std::uint32_t>::max()) ++start_.fast_failures;
  start_.fast_skip_until = parts_.clock->unix_seconds() + (before == 0 ? first_skip_seconds : later_skip_seconds);
  no_hold_ = true;
  emit(event::FastBackoff{start_.fast_skip_until, start_.fast_failures});
  if (after == AfterAbandon::session_ending) {
    // Nothing to bring back for a session that is over; the phone's network is left.
    parts_.workers->leave_network();
  } else {
    log("FAST: bringing this PC's own network back; the phone reconnects to it");
  }
  log("FAST: a switch failed here " + std::to_string(start_.fast_failures) + " time(s) in a row; not offering one for " +
      (start_.fast_failures == 1 ? "an hour" : "a week"));
  if (after == AfterAbandon::session_ending) return;
  if (shown_) {
    fast_restoring_ = true;
    parts_.workers->start_restore(session_, shown_->info.network_name, shown_->info.passphrase);
  }
  const std::string why = "this PC left its network for the switch";
  if (session_link_) session_link_->link->close_link(why);
  if (after == AfterAbandon::lose_link) session_link_lost(why);
}

void Engine::on_own_network_back(result::OwnNetworkBack back) {
  if (back.session != session_) {
    if (back.ok) parts_.workers->take_down_hosting();
    return;
  }
  fast_restoring_ = false;
  if (back.ok) {
    const std::string own = back.own_address ? " (this PC is " + codes::ipv4_text(*back.own_address) + ")" : "";
    log("FAST: this PC's own network is back" + own + "; waiting for the phone");
  } else {
    log("FAST: couldn't bring this PC's own network back: " + back.error);
  }
}

void Engine::set_switch_stage(int stage) {
  switch_->stage = stage;
  switch_->stage_at = now();
}

void Engine::check_fast_timers(Instant at) {
  if (switch_) {
    Instant deadline = switch_->started + (switch_->moved ? switch_time_limit_after_move : switch_time_limit);
    if (switch_->stage >= 3) deadline = std::max(deadline, switch_->stage_at + check_stage_time_limit);
    if (at > deadline) {
      const char* code = switch_->stage == 0   ? reason::join_failed
                         : switch_->stage <= 2 ? reason::connect_failed
                                               : reason::check_failed;
      const auto whole = std::chrono::duration_cast<std::chrono::seconds>(at - switch_->started).count();
      abandon_switch(std::string(code), "FAST: gave up (" + std::string(code) + ": not done in " +
                                            std::to_string(whole) + " s); staying on 2.4 GHz");
      start_offer();
    } else if (switch_->waiting_since_old_closed &&
               at - *switch_->waiting_since_old_closed > fastok_wait_after_old_closed) {
      const std::string lost = switch_->old_link_reason;
      abandon_switch(std::nullopt,
                     "FAST: the old link dropped and no FASTOK came on the switch link; reconnecting as before the "
                     "switch");
      session_link_lost(lost);
    }
  }
  // The hold ends with a switch under way, or once it no longer applies.
  if (hold_since_ && (switch_ || !holding_for_fast())) hold_since_.reset();
  if (hold_since_ && at - *hold_since_ > big_batch_hold) {
    hold_since_.reset();
    no_hold_ = true;
    log("FAST: the phone didn't offer its network in time; sending over 2.4 GHz");
    start_offer();
  }
}

bool Engine::holding_for_fast() {
  const std::uint64_t total = queue_.total_bytes();
  const bool applies = total >= big_batch_bytes && start_.fast && phone_can_offer_fast_ && !peer_is_pc_ && !switched_ &&
                       !no_hold_ && !reconnect_ && hosting_ && fast_offered_ && !fast_refusal();
  if (!applies) {
    hold_since_.reset();
    return false;
  }
  if (!hold_since_) {
    hold_since_ = now();
    log("FAST: holding a big batch (" + i18n::format_size(total) + ") for the phone's 5 GHz network");
  }
  return true;
}

void Engine::fast_session_ended() {
  abandon_switch(std::nullopt, "FAST: the session ended during the switch", AfterAbandon::session_ending);
  phone_can_offer_fast_ = false;
  peer_is_pc_ = false;
  no_hold_ = false;
  hold_since_.reset();
  fast_restoring_ = false;
  switched_ = false;
}

}  // namespace quillimar::engine
