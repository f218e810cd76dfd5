#include <cstdio>
#include <vector>

#include "core/anon/anon.h"
#include "core/crypto/crypto.h"
#include "core/engine/engine.h"
#include "core/engine/named_text.h"
#include "core/engine/safe_name.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"

namespace quillimar::engine {

namespace {

std::string batch_id_text(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06x", static_cast<unsigned>(value));
  return buffer;
}

std::uint64_t random_u64() {
  const Bytes bytes = crypto::random_bytes(8);
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes) value = (value << 8) | b;
  return value;
}

}  // namespace

std::int64_t positive_random_number() {
  const std::int64_t value = static_cast<std::int64_t>(random_u64() & 0x7FFF'FFFF'FFFF'FFFFull);
  return value == 0 ? 1 : value;
}

std::string new_batch_id() {
  const std::uint64_t r = random_u64();
  return batch_id_text(0x100000u + static_cast<std::uint32_t>(r % 0xEFFFFFu));
}

std::string Engine::hidden(std::string_view path, bool folder) const {
  return anon::hide_path(parts_.log_salt, path, folder ? anon::LastPart::folder : anon::LastPart::file);
}

std::string Engine::with_name(std::string_view key,
                              std::initializer_list<std::pair<std::string_view, std::string>> pairs) const {
  return text_with_name(key, peer_name_or_default(), pairs);
}

std::string Engine::plural_with_name(std::string_view key, std::uint64_t n,
                                     std::initializer_list<std::pair<std::string_view, std::string>> pairs) const {
  std::vector<i18n::Placeholder> all;
  const std::string name = peer_name_or_default();
  const std::string count = std::to_string(n);
  all.emplace_back("name", name);
  all.emplace_back("n", count);
  for (const auto& [k, v] : pairs) all.emplace_back(k, v);
  return i18n::plural_text_for(key, n, std::span<const i18n::Placeholder>(all));
}

void Engine::queue_paths_command(const std::vector<std::filesystem::path>& paths) {
  const std::uint64_t before = queue_.total_bytes();
  const std::size_t added = queue_paths(paths, queue_);
  queue_.paused = false;
  log("Queued " + std::to_string(added) + " file(s)");
  if (phase_ == Phase::Connected) {
    start_offer();
  } else {
    emit(event::Notify{plural_with_name("core_queued", added,
                                        {{"size", i18n::format_size(queue_.total_bytes() - before)}}),
                       {}, ClickAction::none});
  }
}

void Engine::start_offer() {
  if (phase_ != Phase::Connected || !session_link_ || goodbye_at_ || peer_leaving_ || sending_ || receiving_.active() ||
      handed_over_ || queue_.paused) {
    return;
  }
  if (queue_.files.empty() && queue_.texts.empty()) return;
  if (fast_switch_.under_way() || fast_switch_.holds_batch()) return;
  SendingBatch batch;
  batch.files = std::move(queue_.files);
  batch.texts = std::move(queue_.texts);
  batch.folders = std::move(queue_.empty_folders);
  queue_.files.clear();
  queue_.texts.clear();
  queue_.empty_folders.clear();
  batch.folders.erase(std::unique(batch.folders.begin(), batch.folders.end()), batch.folders.end());
  std::uint64_t largest = 0;
  for (const QueuedFile& f : batch.files) {
    batch.bytes_total += f.size;
    largest = std::max(largest, f.size);
  }
  batch.id = new_batch_id();
  batch.number = positive_random_number();
  batch.offered = now();
  log("Offering batch " + batch.id + " to \"" + peer_name_or_default() + "\": " + std::to_string(batch.files.size()) +
      " file(s), " + std::to_string(batch.bytes_total) + " bytes, " + std::to_string(batch.texts.size()) + " text(s)");
  session_link_->link->send_message(link::make_message(
      link::Keyword::BATCH, {batch.id, std::to_string(batch.number), std::to_string(batch.files.size()),
                             std::to_string(batch.bytes_total), std::to_string(largest),
                             std::to_string(batch.texts.size())}));
  sending_ = std::move(batch);
}

void Engine::on_go(const link::Message& m) {
  const std::string id(m.field(0));
  // After a drop the answer to RESUME says where to carry on, not a late GO.
  if (sending_ && sending_->id == id && sending_->paused) return;
  if (!sending_ || sending_->id != id || sending_->accepted) {
    log("Go-ahead for batch " + id + " came too late; told the phone to drop it");
    session_link_->link->send_message(link::make_message(link::Keyword::CANCEL, {id}));
    return;
  }
  sending_->accepted = true;
  sending_->began = now();
  log("\"" + peer_name_or_default() + "\" is ready; sending");
  hand_over_texts();
  send_next_file();
}

void Engine::on_busy(const link::Message& m) {
  if (!sending_ || sending_->id != m.field(0) || sending_->accepted) return;
  const std::string reason(m.field(1));
  log("\"" + peer_name_or_default() + "\" said busy (" + (reason.empty() ? std::string("?") : reason) + ")");
  std::string sentence;
  if (reason == reason::leaving) {
    sentence = with_name("core_stop_peer_leaving");
  } else if (reason == reason::receiving) {
    sentence = with_name("core_stop_busy_receiving");
  } else if (reason == reason::no_space) {
    const std::uint64_t need = m.unsigned_field(2).value_or(0);
    const std::uint64_t free = m.unsigned_field(3).value_or(0);
    sentence = with_name("core_stop_no_space_there", {{"need", i18n::format_size(need)}, {"free", i18n::format_size(free)}});
  } else {
    sentence = with_name("core_stop_busy_sending");
  }
  SendingBatch batch = std::move(*sending_);
  sending_.reset();
  const std::size_t files = batch.files.size();
  put_back(batch, true);
  if (reason == reason::sending) {
    queue_.paused = false;
    log("Batch goes back in the queue until the phone is free");
    return;
  }
  queue_.paused = true;
  emit(event::Notify{sentence, plural_with_name("core_queue_kept", files), ClickAction::none});
}

void Engine::put_back(SendingBatch& batch, bool texts_too) {
  std::vector<QueuedFile> files(std::make_move_iterator(batch.files.begin() + static_cast<std::ptrdiff_t>(batch.current)),
                                std::make_move_iterator(batch.files.end()));
  files.insert(files.end(), std::make_move_iterator(queue_.files.begin()), std::make_move_iterator(queue_.files.end()));
  queue_.files = std::move(files);
  if (texts_too) {
    std::vector<std::string> texts = std::move(batch.texts);
    texts.insert(texts.end(), std::make_move_iterator(queue_.texts.begin()), std::make_move_iterator(queue_.texts.end()));
    queue_.texts = std::move(texts);
    std::vector<std::string> folders = std::move(batch.folders);
    folders.insert(folders.end(), queue_.empty_folders.begin(), queue_.empty_folders.end());
    queue_.empty_folders = std::move(folders);
  }
}

void Engine::hand_over_texts() {
  SendingBatch& b = *sending_;
  if (b.handed_texts) return;
  for (std::size_t t = 0; t < b.texts.size(); ++t) {
    const std::vector<std::string_view> pieces = link::cut_text(b.texts[t]);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      session_link_->link->send_message(link::make_message(
          link::Keyword::TEXT, {b.id, std::to_string(t), std::to_string(p), std::to_string(pieces.size())},
          pieces[p]));
    }
  }
  for (const std::string& folder : b.folders) {
    session_link_->link->send_message(link::make_message(link::Keyword::DIR, {b.id, folder}));
  }
  b.handed_texts = true;
}

void Engine::send_next_file() {
  while (sending_) {
    SendingBatch& b = *sending_;
    if (b.current >= b.files.size()) {
      const double seconds = seconds_between(b.began, now());
      const double speed = seconds > 0 ? static_cast<double>(b.bytes_done) / 1'000'000.0 / seconds : 0;
      log("All files handed over (" + one_decimal(seconds) + " s, " + one_decimal(speed) + " MB/s)");
      std::string title;
      const std::size_t files = b.files.size();
      const std::size_t texts = b.texts.size();
      if (texts == 0) {
        title = plural_with_name("core_sent_title_files", files);
      } else if (files == 0) {
        title = plural_with_name("core_sent_title_messages", texts);
      } else {
        title = with_name("core_sent_title_both",
                          {{"files", i18n::plural_text_for("core_files", files, {{"n", std::to_string(files)}})},
                           {"messages", i18n::plural_text_for("core_messages", texts, {{"n", std::to_string(texts)}})}});
      }
      sent_titles_[b.id] = {std::move(title), files};
      const std::optional<link::Message> done = std::move(b.done_early);
      handed_over_ = HandedOver{std::move(b), now()};
      sending_.reset();
      if (done) sum_up_sent_batch(*done);
      return;
    }
    const QueuedFile& f = b.files[b.current];
    std::error_code error;
    const auto status = std::filesystem::symlink_status(f.path, error);
    std::FILE* probe = nullptr;
    if (!error && std::filesystem::is_regular_file(status)) {
      // Opening is the one check that answers for access too.
#ifdef _WIN32
      probe = _wfopen(f.path.c_str(), L"rb");
#else
      probe = std::fopen(f.path.c_str(), "rb");
#endif
    }
    if (probe == nullptr) {
      log("FILE " + std::to_string(b.current + 1) + " can't be opened; skipped: " + hidden(f.display_name(), false));
      b.bytes_total -= std::min(b.bytes_total, f.size);
      session_link_->link->send_message(link::make_message(
          link::Keyword::SKIP, {std::to_string(b.current), std::to_string(f.size), f.display_name()}));
      ++b.current;
      b.current_offset = 0;
      continue;
    }
    std::fclose(probe);
    const std::int64_t id = positive_random_number();
    const std::uint64_t offset = b.current_offset < f.size ? b.current_offset : 0;
    session_link_->link->send_message(link::make_message(
        link::Keyword::FILE, {std::to_string(id), std::to_string(b.current), std::to_string(f.size), f.mime_type,
                              f.folder_prefix, f.name, std::to_string(offset)}));
    log("FILE " + std::to_string(b.current + 1) + "/" + std::to_string(b.files.size()) + " sending \"" +
        hidden(f.display_name(), false) + "\" " + std::to_string(f.size) + " bytes" +
        (offset != 0 ? " (carrying on from " + std::to_string(offset) + ")" : std::string()));
    b.current_id = id;
    b.current_bytes = 0;
    session_link_->link->send_file(id, f.path, f.size - offset, offset);
    return;
  }
}

void Engine::on_file_out(const link::FileOut& report) {
  if (!sending_ || sending_->current_id != report.id) return;
  SendingBatch& b = *sending_;
  switch (report.kind) {
    case link::FileKind::Progress:
      b.current_bytes = report.bytes;
      b.samples.add(now(), b.bytes_done + b.current_bytes);
      break;
    case link::FileKind::Done:
      emit(event::FileDone{Direction::sending, b.files[b.current].display_name(), b.files[b.current].size});
      b.bytes_done += b.files[b.current].size;
      b.current_bytes = 0;
      b.current_id.reset();
      b.current_offset = 0;
      b.samples.add(now(), b.bytes_done);
      ++b.current;
      send_next_file();
      break;
    case link::FileKind::Failed:
      stop_sending(reason::transfer_failed,
                   i18n::filled_text_for("core_stop_file_unreadable", {{"file", b.files[b.current].display_name()}}),
                   true,
                   i18n::filled_text_for("core_stop_file_unreadable",
                                         {{"file", hidden(b.files[b.current].display_name(), false)}}));
      break;
    case link::FileKind::Canceled:
      if (b.accepted) stop_sending(reason::transfer_canceled, with_name("core_stop_peer_canceled"), false);
      break;
  }
}

void Engine::stop_sending(const std::string& code, const std::string& sentence, bool keep,
                          const std::string& log_sentence) {
  if (!sending_) return;
  SendingBatch batch = std::move(*sending_);
  sending_.reset();
  log("Sending stopped (" + code + "): " + (log_sentence.empty() ? sentence : log_sentence));
  if (batch.current_id && session_link_) session_link_->link->cancel_file(*batch.current_id);
  if (code != reason::transfer_canceled && code != reason::canceled_by_other_phone &&
      code != reason::disconnected_by_other_phone && session_link_) {
    session_link_->link->send_message(link::make_message(link::Keyword::CANCEL, {batch.id, code}));
  }
  std::size_t kept = 0;
  if (keep) {
    kept = batch.files.size() - batch.current;
    const bool texts_back = !batch.handed_texts;
    if (!texts_back) {
      batch.texts.clear();
      batch.folders.clear();
    }
    const bool any = kept > 0 || !batch.texts.empty();
    put_back(batch, true);
    if (any) queue_.paused = true;
  }
  emit(event::Notify{sentence, kept > 0 ? plural_with_name("core_queue_kept", kept) : std::string(),
                     ClickAction::none});
}

void Engine::on_sent_done(const link::Message& m) {
  const std::string id(m.field(0));
  const std::uint64_t saved = m.unsigned_field(1).value_or(0);
  const std::uint64_t failed = m.unsigned_field(2).value_or(0);
  const std::string result(m.field(3));
  log("\"" + peer_name_or_default() + "\" finished batch " + id + ": saved=" + std::to_string(saved) +
      " failed=" + std::to_string(failed) + " result=" + result);
  // The phone can answer before the link has reported the last file handed over.
  if (sending_ && sending_->id == id && sending_->accepted) {
    sending_->done_early = m;
    return;
  }
  sum_up_sent_batch(m);
}

void Engine::sum_up_sent_batch(const link::Message& m) {
  const std::string id(m.field(0));
  const std::uint64_t saved = m.unsigned_field(1).value_or(0);
  const std::uint64_t failed = m.unsigned_field(2).value_or(0);
  const std::string result(m.field(3));
  const auto title = sent_titles_.find(id);
  if (title == sent_titles_.end()) return;
  if (handed_over_ && handed_over_->batch.id == id) handed_over_.reset();
  const std::size_t files = title->second.second;
  std::string body;
  if (result == "success" && failed == 0) {
    body = saved == 0   ? with_name("core_sent_got")
           : saved == 1 ? with_name("core_sent_saved_one")
                        : plural_with_name("core_sent_saved_all", saved);
  } else if (result == "partial") {
    body = plural_with_name("core_sent_partial", files, {{"saved", std::to_string(saved)}});
  } else {
    body = plural_with_name("core_sent_stopped", saved);
  }
  emit(event::Notify{title->second.first, std::move(body), ClickAction::none});
  sent_titles_.erase(title);
  start_offer();
}

void Engine::check_sending_timers(Instant at) {
  // A paused batch waits for the phone's answer to RESUME instead of its first offer's.
  if (sending_ && !sending_->paused && !sending_->accepted && at - sending_->offered > offer_time_limit) {
    stop_sending(reason::no_answer, with_name("core_stop_no_answer"), true);
  }
  if (sending_ && sending_->resume_asked && at - *sending_->resume_asked > offer_time_limit) {
    stop_sending(reason::no_answer, with_name("core_stop_no_answer"), true);
  }
  if (handed_over_ && at - handed_over_->at > done_time_limit) {
    handed_over_.reset();
    start_offer();
  }
}

void Engine::fill_transfer_status(StatusSnapshot& s, Instant at) const {
  s.queued_files = static_cast<std::uint32_t>(queue_.files.size());
  s.queued_texts = static_cast<std::uint32_t>(queue_.texts.size());
  s.queued_bytes = queue_.total_bytes();
  s.paused = queue_.paused;
  if (sending_) {
    const SendingBatch& b = *sending_;
    TransferStatus t;
    t.peer_name = peer_name_or_default();
    t.direction = Direction::sending;
    if (reconnecting_.active()) {
      t.note = with_name("core_reconnecting");
    } else if (!b.accepted) {
      t.note = with_name("core_asking");
    }
    t.item_count = static_cast<std::uint32_t>(b.files.size());
    t.item_number = static_cast<std::uint32_t>(std::min(b.current + 1, b.files.size()));
    if (b.current < b.files.size()) t.item_name = b.files[b.current].display_name();
    t.bytes_done = b.bytes_done + b.current_bytes;
    t.bytes_total = b.bytes_total;
    t.speed_mb_per_s = b.samples.mb_per_second(at);
    s.transfer = std::move(t);
  } else {
    s.transfer = receiving_.status(at, reconnecting_.active());
  }
}

}  // namespace quillimar::engine
