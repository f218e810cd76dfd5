#include <algorithm>
#include <cstdlib>

#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "core/qr/own_code.h"
#include "core/qr/typed_code.h"
#include "core/text/shown.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace {

bool is_typed_code_port(std::uint16_t port) {
  return std::find(codes::typed_code_ports.begin(), codes::typed_code_ports.end(), port) !=
         codes::typed_code_ports.end();
}

// A platform error: "!" and a whole sentence, or a short reason for the engine's sentence.
std::string problem_from(const std::string& error, std::string_view key,
                         std::initializer_list<i18n::Placeholder> pairs) {
  if (!error.empty() && error.front() == '!') return error.substr(1);
  return i18n::filled_text_for(key, pairs);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::string_view field_of(const link::MessageParts& parts, std::size_t index) {
  return index < parts.head.size() ? parts.head[index] : std::string_view();
}

}  // namespace

void Engine::show_code() {
  if (phase_ != Phase::Idle) end_session(std::nullopt);
  ++session_;
  phase_ = Phase::ShowingCode;
  hosting_ = true;
  connection_arrived_ = false;
  firewall_hint_given_ = false;
  status_line_ = text("core_status_making_network");

  std::optional<os::Socket> bound;
  std::uint16_t bound_port = 0;
  std::vector<std::string> failures;
  for (std::uint16_t port : codes::typed_code_ports) {
    os::SocketResult got = parts_.net->listen(port);
    if (got.ok()) {
      bound = std::move(got.socket);
      bound_port = port;
      break;
    }
    failures.push_back("port " + std::to_string(port) + ": " + got.error);
  }
  std::string last_error = failures.empty() ? std::string() : failures.back();
  if (!bound) {
    log("QR: port(s) for typed codes not available here: " + joined(failures, ", "));
    const std::uint16_t fixed = start_.platform->fixed_port();
    if (fixed != 0 && !is_typed_code_port(fixed)) {
      os::SocketResult got = parts_.net->listen(fixed);
      if (got.ok()) {
        bound = std::move(got.socket);
        bound_port = fixed;
      } else {
        last_error = "port " + std::to_string(fixed) + ": " + got.error;
      }
    }
    if (!bound) {
      os::SocketResult got = parts_.net->listen(0);
      if (got.ok()) {
        bound = std::move(got.socket);
      } else {
        last_error = got.error;
      }
    }
  }
  if (!bound) {
    report_problem(i18n::filled_text_for("core_problem_listen", {{"e", last_error}}));
    return;
  }

  listening_port_ = bound_port != 0 ? bound_port : bound->local_port();
  listener_stop_ = std::make_shared<std::atomic<bool>>(false);
  parts_.workers->start_listener(std::move(*bound), listener_stop_, session_);

  codes::OwnNetwork own = codes::choose_own_network(listening_port_);
  ShownCode shown;
  shown.info.network_name = own.network_name;
  shown.info.passphrase = own.passphrase;
  shown.info.code_secret = own.code_secret;
  shown.info.name = start_.pc_name;
  shown.info.port = listening_port_;
  shown.info.made_by_pc = true;
  shown.link = codes::build_code_link(shown.info);
  if (own.typed_code) shown.typed_code = codes::show_typed_code(*own.typed_code);
  shown_ = std::move(shown);

  log("QR: making a Wi-Fi network \"" + own.network_name + "\"; listening on port " +
      std::to_string(listening_port_));
  parts_.workers->start_hosting(session_, own.network_name, own.passphrase);
}

void Engine::stop_listening() {
  if (!listener_stop_) return;
  listener_stop_->store(true);
  listener_stop_.reset();
}

void Engine::on_hosted(result::Hosted hosted) {
  if (hosted.session != session_ || phase_ != Phase::ShowingCode || !shown_) {
    if (hosted.ok) parts_.workers->take_down_hosting();
    return;
  }
  if (!hosted.ok) {
    log("QR: couldn't make the network: " + hosted.error);
    report_problem(problem_from(hosted.error, "core_problem_host", {{"e", hosted.error}}));
    return;
  }
  shown_->network_up = true;
  if (parts_.announce_own_address && hosted.own_address && codes::is_private_or_link_local(*hosted.own_address)) {
    shown_->info.phone_address = hosted.own_address;
    shown_->link = codes::build_code_link(shown_->info);
  }
  status_line_ = text("core_status_waiting_scan");
  const std::string own =
      hosted.own_address ? " (this PC is " + codes::ipv4_text(*hosted.own_address) + ")" : std::string();
  log("QR network up" + own + "; code shown, waiting for a phone");
}

void Engine::on_incoming(result::Incoming incoming) {
  if (incoming.session != session_ || !listener_stop_ || !hosting_) {
    incoming.socket.close();
    return;
  }
  if (session_link_ && !session_state_.established) {
    log("QR: turned away a second connection (already connected)");
    incoming.socket.shutdown_both();
    incoming.socket.close();
    return;
  }
  if (pending_.size() >= max_pending_checks) make_room_for_a_check();
  open_link(std::move(incoming.socket), link::Role::showing);
}

void Engine::make_room_for_a_check() {
  auto oldest = std::find_if(pending_.begin(), pending_.end(), [](const PendingLink& p) { return !p.heard; });
  if (oldest == pending_.end()) oldest = pending_.begin();
  log("QR: every check was taken; turned away the connection waiting longest");
  std::shared_ptr<link::Link> link = oldest->link;
  pending_.erase(oldest);
  link->close_link("turned away for a newer connection");
}

void Engine::close_pending_links(const std::string& reason) {
  for (PendingLink& p : pending_) p.link->close_link(reason);
  pending_.clear();
}

std::vector<Engine::PendingLink>::iterator Engine::pending_link(std::uint32_t number) {
  return std::find_if(pending_.begin(), pending_.end(), [&](const PendingLink& p) { return p.number == number; });
}

void Engine::use_code(const std::string& given) {
  std::optional<codes::UsableCode> code = codes::usable_code_from_text(given);
  if (!code) {
    log("QR: that isn't a Quillimar code");
    emit(event::Problem{text("core_not_a_code")});
    return;
  }
  if (phase_ != Phase::Idle) end_session(std::nullopt);
  phase_ = Phase::Joining;
  hosting_ = false;
  typed_code_ = code->typed_code.has_value();
  join_target_ = code->info;
  const std::string name = peer_name_or_default();
  status_line_ = i18n::filled_text_for("core_status_joining", {{"name", name}});
  if (typed_code_) {
    log("QR: a typed code");
  } else {
    log("QR: scanned \"" + name + "\"; joining \"" + join_target_->network_name + "\"");
  }
  join_in_progress_ = true;
  join_started_ = now();
  join_limit_seconds_ = start_.platform->join_time_limit();
  parts_.workers->start_join(session_, *join_target_);
}

void Engine::on_joined(result::Joined joined) {
  if (joined.session == session_) reconnecting_.join_returned();
  if (joined.session != session_ || hosting_ || phase_ == Phase::Idle || !join_in_progress_) {
    if (joined.phone_address) {
      log("QR: a join that was given up on finished after all; leaving that network");
      parts_.workers->leave_network();
    }
    return;
  }
  join_in_progress_ = false;
  const std::string name = peer_name_or_default();
  if (!joined.phone_address) {
    log("QR: couldn't join: " + joined.error);
    if (reconnecting_.active()) {
      reconnecting_.attempt_failed(attempt_after_failed_join);
      return;
    }
    report_problem(problem_from(joined.error, "core_problem_join", {{"name", name}, {"e", joined.error}}));
    return;
  }
  const std::string address = codes::ipv4_text(*joined.phone_address);
  log("QR: joined the network; " + name + " is at " + address);
  if (!reconnecting_.active()) status_line_ = i18n::filled_text_for("core_status_connecting", {{"name", name}});
  parts_.workers->start_connect(session_, address, join_target_->port, typed_code_);
}

void Engine::on_connected(result::Connected connected) {
  if (connected.session != session_ || hosting_ || (phase_ != Phase::Joining && !reconnecting_.active()) ||
      !pending_.empty()) {
    connected.socket.close();
    return;
  }
  reconnecting_.connect_returned();
  if (!connected.socket.valid()) {
    log("QR: couldn't connect: " + connected.error);
    if (reconnecting_.active()) {
      reconnecting_.rejoin_now();
      return;
    }
    report_problem(i18n::filled_text_for("core_problem_reach", {{"name", peer_name_or_default()}}));
    return;
  }
  if (!open_link(std::move(connected.socket), link::Role::scanning)) {
    if (reconnecting_.active()) {
      reconnecting_.attempt_failed(attempt_after_early_close);
      return;
    }
    // Nothing else would move this session on.
    report_problem(i18n::filled_text_for("core_problem_reach", {{"name", peer_name_or_default()}}));
  }
}

link::StartResult Engine::start_link(os::Socket socket, std::uint32_t& number) {
  number = ++link_counter_;
  auto sink = [sender = start_.sender](link::LinkMessage message) { sender.send(EngineMessage{std::move(message)}); };
  return link::start_link(std::move(socket), number, start_.download_folder / incoming_folder_name, sink,
                          parts_.link_options);
}

bool Engine::open_link(os::Socket socket, link::Role role) {
  const std::string peer = socket.peer_text();
  std::uint32_t number = 0;
  link::StartResult started = start_link(std::move(socket), number);
  if (!started.link) {
    log("QR: couldn't start the link: " + started.error);
    return false;
  }
  log("QR: link " + std::to_string(number) + " open (" + peer + "); checking the code's secret");
  connection_arrived_ = true;
  const std::string& secret = role == link::Role::showing ? shown_->info.code_secret : join_target_->code_secret;
  pending_.push_back(PendingLink{started.link, number,
                                 link::PairingCheck(role, secret, start_.pc_name, text("core_the_phone")), now(),
                                 peer});
  if (phase_ != Phase::Connected && !reconnecting_.active()) status_line_ = text("core_status_checking");
  if (role == link::Role::showing) {
    PendingLink& opened = pending_.back();
    apply_check_result(number, opened.check.begin(*opened.link));
  }
  return true;
}

void Engine::apply_check_result(std::uint32_t number, link::CheckResult result) {
  if (!result.log_line.empty()) log(result.log_line);
  switch (result.kind) {
    case link::CheckResult::Kind::pending:
      return;
    case link::CheckResult::Kind::passed:
      on_check_passed(number, std::move(result.peer_name));
      return;
    case link::CheckResult::Kind::close: {
      const auto closing = pending_link(number);
      std::shared_ptr<link::Link> link = closing->link;
      pending_.erase(closing);
      link->close_link(result.reason);
      if (result.phone_failed && phase_ == Phase::Joining) {
        report_problem(i18n::filled_text_for("core_problem_check_failed", {{"name", peer_name_or_default()}}));
        return;
      }
      after_pending_closed(result.reason);
      return;
    }
  }
}

void Engine::after_pending_closed(const std::string& reason) {
  log("QR: link closed before the check finished (" + reason + ")");
  if (reconnecting_.active()) {
    if (!hosting_) reconnecting_.attempt_failed(attempt_after_early_close);
  } else if (phase_ == Phase::ShowingCode) {
    if (shown_ && shown_->network_up) status_line_ = text("core_status_waiting_scan");
  } else if (phase_ == Phase::Joining) {
    report_problem(i18n::filled_text_for("core_problem_closed_before_ready",
                                         {{"name", peer_name_or_default()}, {"reason", reason}}));
  }
}

void Engine::on_link(link::LinkMessage message) {
  if (fast_switch_.on_link(message)) return;
  if (const auto pending = pending_link(message.link); pending != pending_.end()) {
    if (auto* in = std::get_if<link::MessageIn>(&message.report)) {
      pending->heard = true;
      apply_check_result(message.link, pending->check.handle(*in, *pending->link, session_state_));
    } else if (auto* closed = std::get_if<link::Closed>(&message.report)) {
      pending_.erase(pending);
      after_pending_closed(closed->reason);
    }
    return;
  }
  if (session_link_ && message.link == session_link_->number) {
    if (auto* in = std::get_if<link::MessageIn>(&message.report)) {
      if (!in->sealed) {
        log("QR: ignored a message that wasn't encrypted");
        return;
      }
      on_session_message(*in);
    } else if (auto* out = std::get_if<link::FileOut>(&message.report)) {
      sending_.on_file_out(*out);
    } else if (auto* file_in = std::get_if<link::FileIn>(&message.report)) {
      receiving_.on_file_in(*file_in);
    } else if (auto* closed = std::get_if<link::Closed>(&message.report)) {
      on_session_closed(closed->reason);
    }
  }
  // Reports of links the engine already let go are late and change nothing.
}

void Engine::on_check_passed(std::uint32_t number, std::string peer_name) {
  const auto found = pending_link(number);
  PendingLink passed = std::move(*found);
  pending_.erase(found);
  attach_checked_link(std::move(passed.link), passed.number, std::move(peer_name), passed.check.role(), passed.peer);
}

void Engine::attach_checked_link(std::shared_ptr<link::Link> checked, std::uint32_t number, std::string peer_name,
                                 link::Role role, const std::string& peer) {
  const bool returning = session_state_.established;
  if (returning) {
    fast_switch_.abandon(std::nullopt, "FAST: the phone came back on a new link; abandoned the switch",
                         AfterAbandon::keep_link);
  }
  session_state_.established = true;
  if (role == link::Role::showing && !returning) link::send_new_session_key(session_state_, *checked);
  if (session_link_) {
    log("QR: \"" + peer_name + "\" reconnected; closing the old link");
    // Whatever was under way on the old link carries on from where the phone says.
    pause_batches();
    session_link_->link->close_link("replaced by a new link");
  }
  session_link_ = SessionLink{std::move(checked), number, role, peer_name, {}};
  peer_name_ = peer_name;
  if (role == link::Role::scanning) {
    // Where a lost phone is tried first.
    const std::size_t colon = peer.rfind(':');
    const auto port = colon == std::string::npos ? 0 : std::atoi(peer.c_str() + colon + 1);
    if (port > 0 && port <= 65'535) {
      reconnecting_.remember(PhoneAddress{peer.substr(0, colon), static_cast<std::uint16_t>(port)});
    }
  }

  const std::optional<std::uint64_t> space = start_.platform->free_space(start_.download_folder);
  const std::string space_text = space ? std::to_string(*space) : std::string();
  const std::string description = start_.platform->system_description();
  session_link_->link->send_message(link::make_message(
      link::Keyword::HELLO, {app_version, protocol_number, description, pairing_role, space_text}));

  // The phone learns once per session whether this PC can switch.
  if (!returning) fast_switch_.offer();

  phase_ = Phase::Connected;
  status_line_.clear();
  join_in_progress_ = false;
  if (returning) {
    on_back(peer_name);
    return;
  }
  log("QR CONNECTED to \"" + peer_name + "\" (encrypted: one-time P-256 keys, AES-256-GCM)");
  const std::uint32_t queued_files = static_cast<std::uint32_t>(sending_.queued_files());
  std::string body = queued_files > 0
                         ? i18n::plural_text_for("core_connected_body_queue", queued_files,
                                                 {{"n", std::to_string(queued_files)}})
                         : text("core_connected_body");
  emit(event::Notify{i18n::filled_text_for("core_connected_title", {{"name", peer_name}}), std::move(body),
                     ClickAction::none});
  sending_.offer_next();
}

void Engine::on_session_message(const link::MessageIn& message) {
  const link::MessageParts parts = link::split_message(message.text);
  const std::string_view keyword = parts.head.front();
  const link::SessionKeyResult key =
      link::handle_session_key_message(session_link_->role, message.text, session_state_, *session_link_->link);
  if (key.handled) {
    if (!key.log_line.empty()) log(key.log_line);
    return;
  }
  if (keyword == "HELLO") {
    on_phone_hello(message.text);
  } else if (on_batch_message(message)) {
    return;
  } else if (fast_switch_.on_message(message)) {
    return;
  } else if (keyword == "BYE") {
    on_bye();
  } else if (keyword == "BYEOK") {
    if (goodbye_at_) end_session(text("core_you_disconnected"));
  } else if (link::find_keyword(keyword) == nullptr || keyword == "QRSESSION" || keyword == "QRSESSIONOK") {
    log("Unexpected message: " + std::string(text::first_characters(
                                     text::is_valid_utf8(message.text) ? std::string_view(message.text) : "?", 80)));
  }
  // Batches, resuming and the fast switch read their records here once they exist.
}

void Engine::on_session_closed(const std::string& reason) {
  if (fast_switch_.old_link_closed(reason)) return;
  session_link_lost(reason);
}

void Engine::on_phone_hello(const std::string& message) {
  const link::MessageParts parts = link::split_message(message);
  const std::string version(field_of(parts, 1));
  const std::string protocol(field_of(parts, 2));
  const std::string description(field_of(parts, 3));
  const std::string role(field_of(parts, 4));
  const std::string& name = session_link_->peer_name;
  session_link_->peer_version = version;
  // Another PC describes itself the way this one does.
  fast_switch_.set_peer_is_pc(description.starts_with("pc=\""));
  log("\"" + name + "\": Quillimar " + version + ", protocol " + protocol + ", role " + role + ", " + description);
  if (parts.head.size() < 3 || protocol != protocol_number) {
    const std::string shown_version = parts.head.size() < 2 ? std::string("?") : text::shown_line(version);
    emit(event::Notify{i18n::filled_text_for("core_version_mismatch", {{"name", name}, {"version", shown_version}}),
                       {}, ClickAction::none});
  }
}

void Engine::check_connecting_timers(Instant at) {
  if (phase_ == Phase::ShowingCode && hosting_ && pending_.empty() && !session_link_ && !connection_arrived_ &&
      !firewall_hint_given_) {
    const std::optional<Instant> joined = start_.platform->last_device_joined();
    if (joined && at - *joined > firewall_hint_after) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - *joined).count();
      log("A device joined this PC's Wi-Fi network " + std::to_string(seconds) +
          "s ago, but nothing reached Quillimar (port " + std::to_string(listening_port_) +
          "): a firewall on this PC is probably blocking it");
      status_line_ = text("core_status_nothing_arrived");
      firewall_hint_given_ = true;
    }
  }
  if (join_in_progress_ && at - join_started_ > std::chrono::seconds(join_limit_seconds_)) {
    join_in_progress_ = false;
    log("QR: joining the phone's network didn't finish in " + std::to_string(join_limit_seconds_) +
        " s; gave up on it");
    if (reconnecting_.active()) {
      reconnecting_.attempt_failed(attempt_after_failed_join);
    } else if (phase_ == Phase::Joining) {
      report_problem(i18n::filled_text_for(
          "core_problem_join", {{"name", peer_name_or_default()}, {"e", text("win_phone_network_not_found")}}));
    }
  }
  std::vector<std::uint32_t> late;
  for (const PendingLink& p : pending_)
    if (at - p.opened > check_time_limit) late.push_back(p.number);
  for (const std::uint32_t number : late) {
    log("QR: the other side didn't finish the check in time");
    apply_check_result(number, link::CheckResult{link::CheckResult::Kind::close, {}, "check timed out", {}, false});
  }
}

}  // namespace quillimar::engine
