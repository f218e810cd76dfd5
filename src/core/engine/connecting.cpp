#include "core/engine/connecting.h"

#include <algorithm>
#include <variant>

#include "core/engine/reconnecting.h"
#include "core/qr/code_link.h"
#include "core/qr/own_code.h"
#include "core/qr/typed_code.h"

namespace quillimar::engine {

namespace {

// The separator is added only once something has been written, so a single part comes out
// unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

ConnectStep problem(std::string text) {
  ConnectStep step;
  step.problem = std::move(text);
  return step;
}

ConnectStep retry_after(Duration wait) {
  ConnectStep step;
  step.retry_after = wait;
  return step;
}

}  // namespace


void Connecting::show_code() {
  hosting_ = true;
  connection_arrived_ = false;
  firewall_hint_given_ = false;
  session_.set_status_line(session_.wording().making_network());
  session_.workers().finish_stopped_listeners();
  listener_stop_ = std::make_shared<os::StopSignal>();
  session_.workers().start_listener(session_.number(), listener_stop_);
}

ConnectStep Connecting::on_listening(result::Listening listening) {
  if (listening.session != session_.number() || session_.phase() != Phase::ShowingCode || !listener_stop_) return {};
  if (!listening.typed_ports_refused.empty()) {
    session_.log("QR: port(s) for typed codes not available here: " + joined(listening.typed_ports_refused, ", "));
  }
  if (listening.port == 0) return problem(session_.wording().couldnt_listen(listening.error));
  listening_port_ = listening.port;

  qr::OwnNetwork own = qr::choose_own_network(listening_port_);
  ShownCode shown;
  shown.info.network_name = own.network_name;
  shown.info.passphrase = own.passphrase;
  shown.info.code_secret = own.code_secret;
  shown.info.name = session_.start().pc_name;
  shown.info.port = listening_port_;
  shown.info.made_by_pc = true;
  shown.link = qr::build_code_link(shown.info);
  if (own.typed_code) shown.typed_code = qr::show_typed_code(*own.typed_code);
  shown_ = std::move(shown);

  session_.log("QR: making a Wi-Fi network \"" + own.network_name + "\"; listening on port " +
               std::to_string(listening_port_));
  session_.workers().start_hosting(session_.number(), own.network_name, own.passphrase);
  return {};
}

void Connecting::stop_listening() {
  if (!listener_stop_) return;
  listener_stop_->set();
  listener_stop_.reset();
}

ConnectStep Connecting::on_hosted(result::Hosted hosted) {
  if (hosted.session != session_.number() || session_.phase() != Phase::ShowingCode || !shown_) {
    if (hosted.ok) session_.workers().take_down_hosting();
    return {};
  }
  if (!hosted.ok) {
    session_.log("QR: couldn't make the network: " + hosted.error);
    return problem(session_.wording().couldnt_host(hosted.error));
  }
  shown_->network_up = true;
  if (session_.announces_own_address() && hosted.own_address &&
      qr::is_private_or_link_local(*hosted.own_address)) {
    shown_->info.phone_address = hosted.own_address;
    shown_->link = qr::build_code_link(shown_->info);
  }
  session_.set_status_line(session_.wording().waiting_for_scan());
  const std::string own =
      hosted.own_address ? " (this PC is " + qr::ipv4_text(*hosted.own_address) + ")" : std::string();
  session_.log("QR network up" + own + "; code shown, waiting for a phone");
  return {};
}

ConnectStep Connecting::on_incoming(result::Incoming incoming) {
  if (incoming.session != session_.number() || !listener_stop_ || !hosting_) {
    incoming.socket.close();
    return {};
  }
  if ((session_.link() != nullptr) && !session_.keys().established) {
    session_.log("QR: turned away a second connection (already connected)");
    incoming.socket.shutdown_both();
    incoming.socket.close();
    return {};
  }
  if (pending_.size() >= max_pending_checks) make_room_for_a_check();
  if (!open_link(std::move(incoming.socket), link::Role::showing)) return {};
  PendingLink& opened = pending_.back();
  return apply_check_result(opened.number, opened.check.begin(*opened.link));
}

void Connecting::make_room_for_a_check() {
  // A link that spoke has had its check settled: every one still here is silent.
  const auto oldest = pending_.begin();
  session_.log("QR: every check was taken; turned away the connection waiting longest");
  std::shared_ptr<link::Link> link = oldest->link;
  pending_.erase(oldest);
  link->close_link("turned away for a newer connection");
}

// Skips after_pending_closed on purpose of its callers: they are ending or moving the session, so
// no problem is reported and no retry starts.
void Connecting::close_checks(const std::string& reason) {
  for (PendingLink& p : pending_) p.link->close_link(reason);
  pending_.clear();
}

std::vector<std::shared_ptr<link::Link>> Connecting::checked_links() const {
  std::vector<std::shared_ptr<link::Link>> links;
  for (const PendingLink& p : pending_) links.push_back(p.link);
  return links;
}

// Gives end() for an unknown number. The iterator is good only until pending_ next grows or loses
// an entry.
std::vector<Connecting::PendingLink>::iterator Connecting::pending_link(std::uint32_t number) {
  return std::find_if(pending_.begin(), pending_.end(), [&](const PendingLink& p) { return p.number == number; });
}

void Connecting::use_code(const qr::UsableCode& code) {
  hosting_ = false;
  typed_code_ = code.typed_code.has_value();
  join_target_ = code.info;
  session_.set_name_in_code(join_target_->name);
  ports_turned_away_.clear();
  const std::string name = session_.peer_name_or_default();
  session_.set_status_line(session_.wording().joining(name));
  if (typed_code_) {
    session_.log("QR: a typed code");
  } else {
    session_.log("QR: scanned \"" + name + "\"; joining \"" + join_target_->network_name + "\"");
  }
  start_join_timer();
  session_.workers().start_join(session_.number(), *join_target_);
}

void Connecting::rejoin() {
  start_join_timer();
  session_.workers().start_rejoin(session_.number(), *join_target_, on_faster_network_);
}

void Connecting::start_join_timer() {
  join_in_progress_ = true;
  join_started_ = session_.now();
  join_limit_seconds_ = session_.start().platform->join_time_limit();
}

ConnectStep Connecting::on_joined(result::Joined joined) {
  ConnectStep step;
  step.join_returned = joined.session == session_.number();
  if (joined.session != session_.number() || hosting_ || session_.phase() == Phase::Idle || !join_in_progress_) {
    if (joined.phone_address) {
      session_.log("QR: a join that was given up on finished after all; leaving that network");
      session_.workers().leave_network();
    }
    return step;
  }
  join_in_progress_ = false;
  const std::string name = session_.peer_name_or_default();
  if (!joined.phone_address) {
    session_.log("QR: couldn't join: " + joined.error);
    if (reconnecting()) {
      step.retry_after = attempt_after_failed_join;
    } else {
      step.problem = session_.wording().couldnt_join(name, joined.error);
    }
    return step;
  }
  joined_address_ = qr::ipv4_text(*joined.phone_address);
  const std::string where = joined.port ? joined_address_ + " port " + std::to_string(*joined.port) : joined_address_;
  session_.log("QR: joined the network; " + name + " is at " + where);
  if (!reconnecting()) session_.set_status_line(session_.wording().connecting(name));
  // A port the join found out is the one: a typed code need not go round the others.
  session_.workers().start_connect(session_.number(), joined_address_, joined.port.value_or(join_target_->port),
                                   typed_code_ && !joined.port);
  return step;
}

ConnectStep Connecting::on_connected(result::Connected connected) {
  if (connected.session != session_.number() || hosting_ ||
      (session_.phase() != Phase::Joining && !reconnecting()) || !pending_.empty()) {
    connected.socket.close();
    return {};
  }
  ConnectStep step;
  step.connect_returned = true;
  connected_port_ = connected.port;
  if (!connected.socket.valid()) {
    session_.log("QR: couldn't connect: " + connected.error);
    if (reconnecting()) {
      step.rejoin = true;
    } else {
      step.problem = session_.wording().couldnt_reach(session_.peer_name_or_default());
    }
    return step;
  }
  if (!open_link(std::move(connected.socket), link::Role::scanning)) {
    if (reconnecting()) {
      step.retry_after = attempt_after_early_close;
    } else {
      // Nothing else would move this session on.
      step.problem = session_.wording().couldnt_reach(session_.peer_name_or_default());
    }
  }
  return step;
}

bool Connecting::open_link(os::Socket socket, link::Role role) {
  const std::string peer = socket.peer_text();
  std::uint32_t number = 0;
  link::StartResult started = session_.start_link(std::move(socket), number);
  if (!started.link) {
    session_.log("QR: couldn't start the link: " + started.error);
    return false;
  }
  session_.log("QR: link " + std::to_string(number) + " open (" + peer + "); checking the code's secret");
  connection_arrived_ = true;
  const std::string& secret = role == link::Role::showing ? shown_->info.code_secret : join_target_->code_secret;
  link::PairingCheck check(role, secret, session_.start().pc_name, session_.wording().the_phone());
  pending_.push_back(PendingLink{started.link, number, std::move(check), session_.now(), peer});
  if (session_.phase() != Phase::Connected && !reconnecting()) session_.set_status_line(session_.wording().checking());
  return true;
}

ConnectStep Connecting::apply_check_result(std::uint32_t number, link::CheckResult result) {
  if (!result.log_line.empty()) session_.log(result.log_line);
  switch (result.kind) {
    case link::CheckResult::Kind::pending:
      return {};
    case link::CheckResult::Kind::passed: {
      const auto found = pending_link(number);
      PendingLink passed = std::move(*found);
      pending_.erase(found);
      ConnectStep step;
      step.passed = ConnectStep::Passed{std::move(passed.link), passed.number, std::move(result.peer_name),
                                        passed.check.role(), std::move(passed.peer)};
      return step;
    }
    case link::CheckResult::Kind::close: {
      const auto closing = pending_link(number);
      std::shared_ptr<link::Link> link = closing->link;
      pending_.erase(closing);
      link->close_link(result.reason);
      if (result.phone_failed && session_.phase() == Phase::Joining) {
        return problem(session_.wording().failed_check(session_.peer_name_or_default()));
      }
      return after_pending_closed(result.reason);
    }
  }
  return {};
}

ConnectStep Connecting::after_pending_closed(const std::string& reason) {
  session_.log("QR: link closed before the check finished (" + reason + ")");
  if (reconnecting()) {
    if (!hosting_) return retry_after(attempt_after_early_close);
  } else if (session_.phase() == Phase::ShowingCode) {
    if (shown_ && shown_->network_up) session_.set_status_line(session_.wording().waiting_for_scan());
  } else if (session_.phase() == Phase::Joining && !try_next_typed_port()) {
    return problem(session_.wording().closed_before_ready(session_.peer_name_or_default(), reason));
  }
  return {};
}

bool Connecting::try_next_typed_port() {
  if (!typed_code_ || hosting_ || !qr::typed_code_port_index(connected_port_)) return false;
  const bool met_before = std::find(ports_turned_away_.begin(), ports_turned_away_.end(), connected_port_) !=
                          ports_turned_away_.end();
  if (met_before) return false;
  ports_turned_away_.push_back(connected_port_);
  if (ports_turned_away_.size() == qr::typed_code_ports.size()) return false;
  const std::uint16_t next = qr::typed_code_port_after(connected_port_, 1);
  session_.log("QR: the program on port " + std::to_string(connected_port_) +
               " turned the code away; trying port " + std::to_string(next));
  session_.workers().start_connect(session_.number(), joined_address_, next, true);
  return true;
}

std::optional<ConnectStep> Connecting::on_link(const link::LinkMessage& message) {
  const auto pending = pending_link(message.link);
  if (pending == pending_.end()) return std::nullopt;
  if (auto* in = std::get_if<link::MessageIn>(&message.report)) {
    return apply_check_result(message.link, pending->check.handle(*in, *pending->link, session_.keys()));
  }
  if (auto* closed = std::get_if<link::Closed>(&message.report)) {
    pending_.erase(pending);
    return after_pending_closed(closed->reason);
  }
  return ConnectStep{};
}

void Connecting::moved_to(const qr::CodeInfo& phone) {
  close_checks("this PC no longer shows a code");
  stop_listening();
  join_target_ = phone;
  session_.set_name_in_code(phone.name);
  on_faster_network_ = true;
  typed_code_ = false;
  hosting_ = false;
  connection_arrived_ = false;
  firewall_hint_given_ = false;
}

void Connecting::session_ended() {
  close_checks("session ended");
  stop_listening();
  hosting_ = false;
  shown_.reset();
  listening_port_ = 0;
  join_target_.reset();
  session_.set_name_in_code(std::nullopt);
  on_faster_network_ = false;
  typed_code_ = false;
  ports_turned_away_.clear();
  join_in_progress_ = false;
  connection_arrived_ = false;
  firewall_hint_given_ = false;
}

void Connecting::fill_status(StatusSnapshot& s) const {
  if (s.phase == Phase::ShowingCode && shown_ && shown_->network_up) {
    s.code_link = shown_->link;
    s.typed_code = shown_->typed_code;
  }
  s.firewall_hint = firewall_hint_given_;
}

bool Connecting::firewall_hint_may_come() const {
  return session_.phase() == Phase::ShowingCode && hosting_ && pending_.empty() && !(session_.link() != nullptr) &&
         !connection_arrived_ && !firewall_hint_given_;
}

Deadline Connecting::next_deadline() const {
  Deadline due;
  if (firewall_hint_may_come()) {
    const std::optional<Instant> joined = session_.start().platform->last_device_joined();
    due = joined ? once_past(*joined, firewall_hint_after) : device_join_asked_ + device_join_recheck;
  }
  if (join_in_progress_) due = earliest(due, once_past(join_started_, std::chrono::seconds(join_limit_seconds_)));
  for (const PendingLink& p : pending_) due = earliest(due, once_past(p.opened, check_time_limit));
  return due;
}

ConnectStep Connecting::check_timers(Instant at) {
  ConnectStep step;
  if (firewall_hint_may_come()) {
    device_join_asked_ = at;
    const std::optional<Instant> joined = session_.start().platform->last_device_joined();
    if (joined && at - *joined > firewall_hint_after) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - *joined).count();
      session_.log("A device joined this PC's Wi-Fi network " + std::to_string(seconds) +
                   "s ago, but nothing reached Quillimar (port " + std::to_string(listening_port_) +
                   "): a firewall on this PC is probably blocking it");
      session_.set_status_line(session_.wording().nothing_arrived());
      firewall_hint_given_ = true;
    }
  }
  if (join_in_progress_ && at - join_started_ > std::chrono::seconds(join_limit_seconds_)) {
    join_in_progress_ = false;
    session_.log("QR: joining the phone's network didn't finish in " + std::to_string(join_limit_seconds_) +
                 " s; gave up on it");
    if (reconnecting()) {
      step.retry_after = attempt_after_failed_join;
    } else if (session_.phase() == Phase::Joining) {
      step.problem = session_.wording().join_took_too_long(session_.peer_name_or_default());
      return step;
    }
  }
  std::vector<std::uint32_t> late;
  for (const PendingLink& p : pending_)
    if (at - p.opened > check_time_limit) late.push_back(p.number);
  for (const std::uint32_t number : late) {
    session_.log("QR: the other side didn't finish the check in time");
    ConnectStep closed = apply_check_result(
        number, link::CheckResult{link::CheckResult::Kind::close, {}, "check timed out", {}, false});
    // Each failed attempt sets the next one's time: the last one counts.
    if (closed.retry_after) step.retry_after = closed.retry_after;
    if (closed.problem) {
      // The session ends with it, and the checks left with the session.
      step.problem = std::move(closed.problem);
      return step;
    }
  }
  return step;
}

}  // namespace quillimar::engine
