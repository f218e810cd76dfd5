// The session link: the link whose check passed, what arrives on it, and this PC's HELLO.
#include <cstdlib>

#include "core/engine/engine.h"
#include "core/link/message.h"
#include "core/text/shown.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace {

std::string_view field_of(const link::MessageParts& parts, std::size_t index) {
  return index < parts.head.size() ? parts.head[index] : std::string_view();
}

}  // namespace

void Engine::on_link(link::LinkMessage message) {
  if (std::optional<SwitchStep> step = fast_switch_.on_link(message)) {
    carry_out(std::move(*step));
    return;
  }
  if (std::optional<ConnectStep> step = connecting_.on_link(message)) {
    carry_out(std::move(*step));
    return;
  }
  if (session_.link() && message.link == session_.link()->number) {
    if (auto* in = std::get_if<link::MessageIn>(&message.report)) {
      if (!in->sealed) {
        log("QR: ignored a message that wasn't encrypted");
        return;
      }
      on_session_message(*in);
    } else if (auto* out = std::get_if<link::FileOut>(&message.report)) {
      carry_out(sending_.on_file_out(*out));
    } else if (auto* file_in = std::get_if<link::FileIn>(&message.report)) {
      carry_out(receiving_.on_file_in(*file_in));
    } else if (auto* closed = std::get_if<link::Closed>(&message.report)) {
      on_session_closed(closed->reason);
    }
  }
  // Reports of links the engine already let go are late and change nothing.
}

void Engine::attach_checked_link(std::shared_ptr<link::Link> checked, std::uint32_t number, std::string peer_name,
                                 link::Role role, const std::string& peer) {
  const bool returning = session_.keys().established;
  if (returning) {
    carry_out(fast_switch_.abandon(std::nullopt, "FAST: the phone came back on a new link; abandoned the switch",
                                   AfterAbandon::keep_link));
  }
  session_.keys().established = true;
  if (role == link::Role::showing && !returning) link::send_new_session_key(session_.keys(), *checked);
  if (session_.link()) {
    log("QR: \"" + peer_name + "\" reconnected; closing the old link");
    // Whatever was under way on the old link carries on from where the phone says.
    pause_batches();
    session_.link()->link->close_link("replaced by a new link");
  }
  session_.set_link(SessionLink{std::move(checked), number, role, peer_name, {}});
  session_.set_peer_name(peer_name);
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
  session_.link()->link->send_message(link::make_message(
      link::Keyword::HELLO, {app_version, protocol_number, description, pairing_role, space_text}));

  // The phone learns once per session whether this PC can switch.
  if (!returning) fast_switch_.offer(switch_facts());

  session_.set_phase(Phase::Connected);
  session_.set_status_line({});
  connecting_.check_passed();
  if (returning) {
    on_back(peer_name);
    return;
  }
  log("QR CONNECTED to \"" + peer_name + "\" (encrypted: one-time P-256 keys, AES-256-GCM)");
  emit(event::Notify{words().connected_title(peer_name), words().connected_body(sending_.queued_files()),
                     ClickAction::none});
  offer_next_batch();
}

void Engine::on_session_message(const link::MessageIn& message) {
  const link::MessageParts parts = link::split_message(message.text);
  const std::string_view keyword = parts.head.front();
  const link::SessionKeyResult key =
      link::handle_session_key_message(session_.link()->role, message.text, session_.keys(), *session_.link()->link);
  if (key.handled) {
    if (!key.log_line.empty()) log(key.log_line);
    return;
  }
  if (keyword == "HELLO") {
    on_phone_hello(message.text);
  } else if (on_batch_message(message)) {
    return;
  } else if (std::optional<SwitchStep> step = fast_switch_.on_message(message, switch_facts())) {
    carry_out(std::move(*step));
  } else if (keyword == "BYE") {
    on_bye();
  } else if (keyword == "BYEOK") {
    if (goodbye_at_) end_session(words().you_disconnected());
  } else if (link::find_keyword(keyword) == nullptr || keyword == "QRSESSION" || keyword == "QRSESSIONOK") {
    log("Unexpected message: " + std::string(text::first_characters(
                                     text::is_valid_utf8(message.text) ? std::string_view(message.text) : "?", 80)));
  }
  // Batches, resuming and the fast switch read their records here once they exist.
}

void Engine::on_session_closed(const std::string& reason) {
  carry_out(fast_switch_.old_link_closed(reason));
}

void Engine::on_phone_hello(const std::string& message) {
  const link::MessageParts parts = link::split_message(message);
  const std::string version(field_of(parts, 1));
  const std::string protocol(field_of(parts, 2));
  const std::string description(field_of(parts, 3));
  const std::string role(field_of(parts, 4));
  const std::string& name = session_.link()->peer_name;
  session_.link()->peer_version = version;
  // Another PC describes itself the way this one does.
  fast_switch_.set_peer_is_pc(description.starts_with("pc=\""));
  log("\"" + name + "\": Quillimar " + version + ", protocol " + protocol + ", role " + role + ", " + description);
  if (parts.head.size() < 3 || protocol != protocol_number) {
    const std::string shown_version = parts.head.size() < 2 ? std::string("?") : text::shown_line(version);
    emit(event::Notify{words().version_mismatch(name, shown_version), {}, ClickAction::none});
  }
}

}  // namespace quillimar::engine
