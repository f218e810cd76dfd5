#include "core/engine/engine.h"

#include <type_traits>

#include "core/anon/anon.h"
#include "core/link/message.h"
#include "core/overloaded.h"
#include "core/os/thread_name.h"
#include "core/qr/classify.h"
#include "core/text/shown.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

Engine::Engine(StartRecord record, EngineParts parts) : start_(std::move(record)), parts_(std::move(parts)) {
  if (parts_.clock == nullptr) parts_.clock = &system_clock();
  if (parts_.net == nullptr) parts_.net = &system_net();
  if (!parts_.workers) parts_.workers = std::make_unique<ThreadWorkers>(start_.platform, start_.sender, *parts_.net);
  parts_.link_options.texts = words().close_texts();
  parts_.link_options.only_accepted_files = true;
}

Engine::~Engine() {
  connecting_.stop_listening();
  std::vector<std::shared_ptr<link::Link>> links = connecting_.checked_links();
  if (session_.link()) links.push_back(session_.link()->link);
  if (auto switching = fast_switch_.link()) links.push_back(std::move(switching));
  // A lingering link may still hold the phone's last answer (BYEOK): let it go out first.
  using std::chrono::steady_clock;
  const auto give_up_at = steady_clock::now() + last_answer_time_limit;
  for (auto& entry : lingering_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up_at - steady_clock::now());
    if (left.count() > 0) entry.first->wait_until_sent(left);
    links.push_back(entry.first);
  }
  for (auto& l : links) l->close_link("session ended");
  for (auto& l : links) l->wait_until_stopped(std::chrono::seconds(5));
}

// Runs before the first message is handled, so no transfer of this engine can have a file in the
// folder that is cleaned.
void Engine::begin() {
  receiving_.clean_incoming_folder();
  publish_status(now());
}

bool Engine::turn() {
  if (stopped_) return false;
  std::optional<EngineMessage> message;
  const ReceiveStatus status = start_.receiver.receive_until(*parts_.clock, next_deadline(), message);
  if (status == ReceiveStatus::disconnected) {
    stopped_ = true;
    return false;
  }
  if (message) handle(std::move(*message));
  check_timers(now());
  if (quitting_ && session_.phase() == Phase::Idle) {
    stopped_ = true;
    emit(event::Stopped{});
    return false;
  }
  publish_status(now());
  return true;
}

void Engine::handle(EngineMessage message) {
  std::visit(Overloaded{
                 [&](EngineCommand& c) { on_command(std::move(c)); },
                 [&](link::LinkMessage& m) { on_link(std::move(m)); },
                 [&](result::Listening& r) { carry_out(connecting_.on_listening(std::move(r))); },
                 [&](result::Incoming& r) { carry_out(connecting_.on_incoming(std::move(r))); },
                 [&](result::Hosted& r) { carry_out(connecting_.on_hosted(std::move(r))); },
                 [&](result::Joined& r) { carry_out(connecting_.on_joined(std::move(r))); },
                 [&](result::Connected& r) { carry_out(connecting_.on_connected(std::move(r))); },
                 [&](result::FastChecked& r) { carry_out(fast_switch_.on_checked(std::move(r))); },
                 [&](result::FastJoined& r) { carry_out(fast_switch_.on_joined(std::move(r))); },
                 [&](result::FastLinkOpened& r) { carry_out(fast_switch_.on_link_opened(std::move(r))); },
                 [&](result::OwnNetworkBack& r) { fast_switch_.on_own_network_back(std::move(r)); },
                 [&](auto&) {},
             },
             message.value);
}

void Engine::check_timers(Instant now) {
  carry_out(connecting_.check_timers(now));
  check_reconnecting(now);
  carry_out(fast_switch_.check_timers(now, switch_facts()));
  carry_out(sending_.check_timers(now));
  carry_out(receiving_.check_timers(now));
  if (goodbye_at_ && now - *goodbye_at_ > goodbye_time_limit) {
    end_session(words().you_disconnected());
  }
  std::erase_if(lingering_, [&](auto& entry) {
    if (now < entry.second && !entry.first->closed()) return false;
    entry.first->close_link("session ended");
    return true;
  });
}

Deadline Engine::next_deadline() const {
  Deadline due = earliest(connecting_.next_deadline(), reconnecting_.next_deadline(connecting_.may_reconnect()));
  due = earliest(due, fast_switch_.next_deadline());
  due = earliest(due, sending_.next_deadline());
  due = earliest(due, receiving_.next_deadline());
  if (goodbye_at_) due = earliest(due, once_past(*goodbye_at_, goodbye_time_limit));
  for (const auto& entry : lingering_) due = earliest(due, entry.second);
  return earliest(due, status_due_);
}

void Engine::on_command(EngineCommand command) {
  std::visit(Overloaded{
                 [&](command::ShowCode&) { show_code(); },
                 [&](command::UseCode& c) { use_code(c.text); },
                 [&](command::CancelConnecting&) { cancel_connecting(); },
                 [&](command::Disconnect&) { disconnect(); },
                 [&](command::SendText& c) { carry_out(sending_.queue_text(c.text)); },
                 [&](command::SendPaths& c) { carry_out(sending_.queue_paths(c.paths)); },
                 [&](command::ClearQueue&) { sending_.clear_queue(); },
                 [&](command::SendQueue&) { carry_out(sending_.send_queue()); },
                 [&](command::CancelTransfer&) {
                   sending_.stop(reason::canceled_by_user, words().you_canceled(), false);
                   carry_out(receiving_.stop(reason::canceled_by_user, words().you_canceled(), true));
                 },
                 [&](command::SetName& c) { set_name(c.name); },
                 [&](command::SetDownloadFolder& c) {
                   receiving_.clean_incoming_folder();
                   start_.download_folder = std::move(c.folder);
                   receiving_.clean_incoming_folder();
                 },
                 [&](command::SetFast& c) { fast_switch_.set_on(c.on); },
                 [&](command::Quit&) { quit(); },
                 [&](auto&) {},
             },
             command);
}

void Engine::show_code() {
  if (session_.phase() != Phase::Idle) end_session(std::nullopt);
  session_.renumber();
  session_.set_phase(Phase::ShowingCode);
  connecting_.show_code();
}

void Engine::use_code(const std::string& given) {
  std::optional<qr::UsableCode> code = qr::usable_code_from_text(given);
  if (!code) {
    log("QR: that isn't a Quillimar code");
    emit(event::Problem{words().not_a_code()});
    return;
  }
  if (session_.phase() != Phase::Idle) end_session(std::nullopt);
  session_.set_phase(Phase::Joining);
  connecting_.use_code(*code);
}

void Engine::cancel_connecting() {
  if (session_.phase() != Phase::ShowingCode && session_.phase() != Phase::Joining) return;
  log("Canceled before connecting");
  end_session(std::nullopt);
}

void Engine::disconnect() {
  if (session_.phase() == Phase::Connected) {
    if (goodbye_at_) return;
    log("User disconnected; saying goodbye");
    if (fast_switch_.under_way()) {
      const bool moved = fast_switch_.moved();
      carry_out(fast_switch_.abandon(std::string(reason::busy), "FAST: disconnecting; abandoned the switch",
                                     moved ? AfterAbandon::session_ending : AfterAbandon::lose_link));
      // Off its own network this PC cannot say goodbye on the old link.
      if (moved) {
        end_session(words().you_disconnected());
        return;
      }
    }
    goodbye_at_ = now();
    sending_.drop_at_goodbye();
    carry_out(receiving_.stop(reason::disconnected_by_user, words().you_canceled(), true));
    session_.link()->link->send_message(link::make_message(link::Keyword::BYE, {}));
    return;
  }
  if (session_.phase() == Phase::Idle) return;
  log("User disconnected");
  end_session(words().you_disconnected());
}

void Engine::set_name(const std::string& name) {
  // Trimmed before it is cut, so three spaces and 41 letters give the first 40 letters. A blank
  // name keeps the old one.
  const std::string_view trimmed = text::trim_white_space(name);
  if (trimmed.empty()) return;
  start_.pc_name = std::string(text::first_characters(trimmed, max_pc_name_characters));
}

void Engine::quit() {
  quitting_ = true;
  if (session_.phase() == Phase::Connected) {
    disconnect();
    return;
  }
  if (session_.phase() != Phase::Idle) end_session(std::nullopt);
}

void Engine::carry_out(NextStep step) {
  if (step == NextStep::offer_next_batch) offer_next_batch();
}

bool Engine::may_offer() const {
  return session_.phase() == Phase::Connected && session_.link() && !goodbye_at_ && !peer_leaving_ &&
         !receiving_.active();
}

void Engine::offer_next_batch() {
  if (!sending_.has_offer() || !may_offer()) return;
  // A switch under way, or one waiting for the phone's faster network, holds new batches back.
  if (fast_switch_.under_way() || fast_switch_.holds_batch(switch_facts())) return;
  sending_.offer_next();
}

void run_engine(Engine& engine) {
  os::set_current_thread_name("engine");
  engine.begin();
  while (engine.turn()) {
  }
}

// The engine is built, driven and destroyed on the new thread, so its closing waits happen there.
// The caller has to join the thread it gets back.
std::thread start_engine_thread(StartRecord record, EngineParts parts) {
  return std::thread([record = std::move(record), parts = std::move(parts)]() mutable {
    Engine engine(std::move(record), std::move(parts));
    run_engine(engine);
  });
}

}  // namespace quillimar::engine
