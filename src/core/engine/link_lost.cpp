// Losing the session link and getting the phone back: what the session and its batches do.
#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"

namespace quillimar::engine {

void Engine::session_link_lost(const std::string& reason) {
  if (!session_link_ || phase_ != Phase::Connected || reconnecting_.active()) return;
  const std::string name = session_link_->peer_name;
  session_link_->link->close_link(reason);
  if (goodbye_at_) {
    session_link_.reset();
    end_session(text("core_you_disconnected"));
    return;
  }
  if (!session_state_.established) {
    session_link_.reset();
    log("Lost \"" + name + "\" (" + reason + ")");
    end_session(i18n::filled_text_for("core_peer_disconnected", {{"name", name}}));
    return;
  }
  log("Session link closed (" + reason + ")");
  reconnecting_.begin();
  phase_ = Phase::Reconnecting;
  status_line_ = with_name("core_reconnecting");
  log("Lost \"" + name + "\"; reconnecting");
  // While the old link is still known, so the files it was bringing can be dropped.
  pause_batches();
  session_link_.reset();
}

void Engine::pause_batches() {
  // A batch waiting for DONE may not have reached the phone whole; it is asked about too.
  if (handed_over_ && !sending_) {
    sending_ = std::move(handed_over_->batch);
    handed_over_.reset();
  }
  if (sending_) {
    SendingBatch& b = *sending_;
    if (b.current_id && session_link_) session_link_->link->cancel_file(*b.current_id);
    b.paused = true;
    b.current_id.reset();
    b.current_bytes = 0;
    b.resume_asked.reset();
  }
  receiving_.pause();
}

void Engine::on_back(const std::string& peer_name) {
  reconnecting_.back();
  emit(event::Notify{i18n::filled_text_for("core_reconnected", {{"name", peer_name}}), {}, ClickAction::none});
  if (sending_ && sending_->paused) {
    log("Asking " + peer_name + " where to carry on batch " + sending_->id);
    sending_->resume_asked = now();
    session_link_->link->send_message(link::make_message(link::Keyword::RESUME, {sending_->id}));
  }
  receiving_.wait_for_phone(peer_name);
  start_offer();
}

void Engine::on_resume_ok(const link::Message& m) {
  if (!sending_ || sending_->id != m.field(0) || !sending_->paused || !sending_->resume_asked) return;
  SendingBatch& b = *sending_;
  const std::uint64_t index = m.unsigned_field(1).value_or(0);
  const std::uint64_t offset = m.unsigned_field(2).value_or(0);
  log("Carrying on from file " + std::to_string(index + 1) +
      (offset != 0 ? " at " + i18n::format_size(offset) : std::string()));
  b.paused = false;
  b.resume_asked.reset();
  if (!b.accepted) {
    b.accepted = true;
    b.began = now();
  }
  b.current = static_cast<std::size_t>(std::min<std::uint64_t>(index, b.files.size()));
  b.current_offset = offset;
  b.bytes_done = 0;
  for (std::size_t i = 0; i < b.current; ++i) b.bytes_done += b.files[i].size;
  b.bytes_done = std::min(b.bytes_done, b.bytes_total);
  if (m.field(3) != "1") b.handed_texts = false;
  hand_over_texts();
  send_next_file();
}

void Engine::on_resume_no(const link::Message& m) {
  if (!sending_ || sending_->id != m.field(0) || !sending_->paused || !sending_->resume_asked) return;
  const SendingBatch& b = *sending_;
  const bool texts_handed = b.handed_texts && (!b.texts.empty() || !b.folders.empty());
  const bool nothing_handed = !b.accepted || (b.current == 0 && !texts_handed);
  if (m.field(1) == reason::none && nothing_handed) {
    log("\"" + peer_name_or_default() + "\" has nothing of batch " + b.id + "; it goes back in the queue");
    SendingBatch batch = std::move(*sending_);
    sending_.reset();
    batch.current = 0;
    put_back(batch, true);
    queue_.paused = false;
    start_offer();
    return;
  }
  stop_sending(reason::resume_refused, with_name("core_stop_couldnt_carry_on"), true);
}

void Engine::on_bye() {
  const std::string name = session_link_->peer_name;
  peer_leaving_ = true;
  log("\"" + name + "\" is leaving");
  if (sending_) stop_sending(reason::disconnected_by_other_phone, with_name("core_stop_peer_leaving"), true);
  receiving_.stop(reason::disconnected_by_other_phone, with_name("core_stop_peer_leaving"), false);
  session_link_->link->send_message(link::make_message(link::Keyword::BYEOK, {}));
  // Closing at once would drop the answer still queued; the phone closes it soon anyway.
  lingering_.emplace_back(session_link_->link, now() + linger_time);
  session_link_.reset();
  end_session(i18n::filled_text_for("core_peer_disconnected", {{"name", name}}));
}

bool Engine::may_attempt() const { return !hosting_ && join_target_ && !join_in_progress_ && pending_.empty(); }

void Engine::rejoin() {
  join_in_progress_ = true;
  join_started_ = now();
  join_limit_seconds_ = start_.platform->join_time_limit();
  parts_.workers->start_rejoin(session_, *join_target_, fast_switch_.switched());
}

void Engine::give_up() { end_session(with_name("core_gave_up_reconnecting")); }

}  // namespace quillimar::engine
