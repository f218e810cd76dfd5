// Losing the session link and getting the phone back: what the session and its batches do.
#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"

namespace quillimar::engine {

namespace fs = std::filesystem;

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
  pause_receiving();
}

void Engine::pause_receiving() {
  if (!receiving_ || receiving_->paused) return;
  ReceivingBatch& r = *receiving_;
  r.paused = true;
  r.resume_wait_since.reset();
  log("Receiving batch " + r.id + " paused: " + std::to_string(r.saved_count + r.failed + r.skipped) + " of " +
      std::to_string(r.file_count) + " file(s) done; waiting for the phone to carry on");
  // Files still arriving come again from their first byte, under new ids.
  drop_arriving_files(r);
}

void Engine::drop_arriving_files(ReceivingBatch& r) {
  std::error_code ignored;
  for (auto it = r.files.begin(); it != r.files.end();) {
    if (it->second.done) {
      ++it;
      continue;
    }
    if (session_link_) {
      session_link_->link->cancel_file(it->first);
      fs::remove(start_.download_folder / incoming_folder_name / link::part_file_name(session_link_->number, it->first),
                 ignored);
    }
    it = r.files.erase(it);
  }
  r.arriving = 0;
  r.arriving_bytes = 0;
  for (const auto& [id, path] : r.early) fs::remove(path, ignored);
  r.early.clear();
  r.current.reset();
}

void Engine::on_back(const std::string& peer_name) {
  reconnecting_.back();
  emit(event::Notify{i18n::filled_text_for("core_reconnected", {{"name", peer_name}}), {}, ClickAction::none});
  if (sending_ && sending_->paused) {
    log("Asking " + peer_name + " where to carry on batch " + sending_->id);
    sending_->resume_asked = now();
    session_link_->link->send_message(link::make_message(link::Keyword::RESUME, {sending_->id}));
  }
  if (receiving_ && receiving_->paused) {
    log("Waiting for " + peer_name + " to carry on batch " + receiving_->id);
    receiving_->resume_wait_since = now();
  }
  start_offer();
}

void Engine::on_resume(const link::Message& m) {
  const std::string id(m.field(0));
  if (receiving_ && receiving_->id == id) {
    pause_receiving();
    ReceivingBatch& r = *receiving_;
    std::set<std::uint64_t> finished = r.skipped_indexes;
    for (const auto& [file_id, f] : r.files)
      if (f.done) finished.insert(f.index);
    std::uint64_t next = 0;
    while (finished.contains(next)) ++next;
    std::uint64_t complete_texts = 0;
    for (const auto& [index, t] : r.texts) complete_texts += t.complete ? 1 : 0;
    const bool texts_done = complete_texts >= r.text_count;
    session_link_->link->send_message(
        link::make_message(link::Keyword::RESUMEOK, {id, std::to_string(next), "0", texts_done ? "1" : "0"}));
    r.paused = false;
    r.resume_wait_since.reset();
    r.last_data = now();
    log("\"" + peer_name_or_default() + "\" carries on batch " + id + " from file " + std::to_string(next + 1) + "/" +
        std::to_string(r.file_count));
    maybe_finish_receiving();
    return;
  }
  if (last_finished_ && last_finished_->id == id) {
    const FinishedBatch& f = *last_finished_;
    if (f.result == "success" || f.result == "partial") {
      session_link_->link->send_message(
          link::make_message(link::Keyword::RESUMEOK, {id, resume_index_finished, "0", "1"}));
      session_link_->link->send_message(link::make_message(
          link::Keyword::DONE, {id, std::to_string(f.saved), std::to_string(f.failed), f.result, f.free_space}));
    } else {
      session_link_->link->send_message(link::make_message(link::Keyword::RESUMENO, {id, "stopped"}));
    }
    return;
  }
  session_link_->link->send_message(link::make_message(link::Keyword::RESUMENO, {id, reason::none}));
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
  if (receiving_) stop_receiving(reason::disconnected_by_other_phone, with_name("core_stop_peer_leaving"), false);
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
