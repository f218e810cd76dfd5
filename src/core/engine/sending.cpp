#include "core/engine/sending.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/crypto/crypto.h"
#include "core/i18n/i18n.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace {

// Pads to at least six hex digits. The buffer has room for the eight digits a 32-bit value can
// need, plus the terminator.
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

std::int64_t positive_random_number() {
  // Clearing the top bit keeps the signed value from being negative, and zero becomes 1, so the
  // result lies between 1 and 2^63 - 1.
  const std::int64_t value = static_cast<std::int64_t>(random_u64() & 0x7FFF'FFFF'FFFF'FFFFull);
  return value == 0 ? 1 : value;
}

std::string new_batch_id() {
  const std::uint64_t r = random_u64();
  // The remainder is at most 0xEFFFFE, so ids run from 0x100000 to 0xFFFFFE: six digits, no
  // leading zero.
  return batch_id_text(0x100000u + static_cast<std::uint32_t>(r % 0xEFFFFFu));
}

}  // namespace

NextStep Sending::queue_paths(const std::vector<std::filesystem::path>& paths) {
  const std::uint64_t before = queue_.total_bytes();
  const std::size_t folders_before = queue_.empty_folders.size();
  const std::size_t added = engine::queue_paths(paths, queue_);
  if (added == 0 && queue_.empty_folders.size() == folders_before) {
    session_.log("Queued nothing: no file or folder found");
    session_.emit(event::Notify{session_.wording().not_found(), {}, ClickAction::none});
    return NextStep::none;
  }
  queue_.paused = false;
  session_.log("Queued " + std::to_string(added) + " file(s)");
  return queued(session_.wording().queued(added, queue_.total_bytes() - before));
}

NextStep Sending::queue_text(const std::string& given) {
  if (text::trim_white_space(given).empty()) {
    session_.emit(event::Notify{session_.wording().nothing_to_send(), {}, ClickAction::none});
    return NextStep::none;
  }
  // Text from the clipboard is UTF-8; anything else is cut by bytes.
  queue_.texts.emplace_back(text::is_valid_utf8(given)
                                ? std::string(text::first_characters(given, max_queued_text_characters))
                                : given.substr(0, max_queued_text_characters));
  queue_.paused = false;
  return queued(session_.wording().queued_text());
}

NextStep Sending::queued(std::string notice) {
  if (session_.phase() == Phase::Connected) return NextStep::offer_next_batch;
  session_.emit(event::Notify{std::move(notice), {}, ClickAction::none});
  return NextStep::none;
}

// Touches only what is waiting: a batch already offered or going out carries on.
void Sending::clear_queue() {
  queue_.files.clear();
  queue_.texts.clear();
  queue_.empty_folders.clear();
  queue_.paused = false;
}

NextStep Sending::send_queue() {
  queue_.paused = false;
  return NextStep::offer_next_batch;
}

bool Sending::owns(std::string_view id) const {
  // A batch moves from batch_ to handed_over_ once its files are out, and still belongs to this PC
  // until its summary comes.
  return (batch_ && batch_->id == id) || (handed_over_ && handed_over_->batch.id == id);
}

bool Sending::has_offer() const {
  return !batch_ && !handed_over_ && !queue_.paused && (!queue_.files.empty() || !queue_.texts.empty());
}

void Sending::offer_next() {
  Batch batch;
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
  batch.offered = session_.now();
  session_.log("Offering batch " + batch.id + " to \"" + session_.peer_name_or_default() +
               "\": " + std::to_string(batch.files.size()) + " file(s), " + std::to_string(batch.bytes_total) +
               " bytes, " + std::to_string(batch.texts.size()) + " text(s)");
  session_.send(link::make_message(
      link::Keyword::BATCH, {batch.id, std::to_string(batch.number), std::to_string(batch.files.size()),
                             std::to_string(batch.bytes_total), std::to_string(largest),
                             std::to_string(batch.texts.size())}));
  batch_ = std::move(batch);
}

NextStep Sending::on_go(const link::Message& m) {
  const std::string id(m.field(0));
  // After a drop the answer to RESUME says where to carry on, not a late GO.
  if (batch_ && batch_->id == id && batch_->paused) return NextStep::none;
  if (!batch_ || batch_->id != id || batch_->accepted) {
    session_.log("Go-ahead for batch " + id + " came too late; told the phone to drop it");
    session_.send(link::make_message(link::Keyword::CANCEL, {id}));
    return NextStep::none;
  }
  batch_->accepted = true;
  batch_->began = session_.now();
  session_.log("\"" + session_.peer_name_or_default() + "\" is ready; sending");
  hand_over_texts();
  return send_next_file();
}

void Sending::on_busy(const link::Message& m) {
  if (!batch_ || batch_->id != m.field(0) || batch_->accepted) return;
  const std::string reason(m.field(1));
  const std::string peer = session_.peer_name_or_default();
  session_.log("\"" + peer + "\" said busy (" + (reason.empty() ? std::string("?") : reason) + ")");
  const Wording& words = session_.wording();
  std::string sentence;
  if (reason == reason::leaving) {
    sentence = words.peer_leaving(peer);
  } else if (reason == reason::receiving) {
    sentence = words.peer_busy_receiving(peer);
  } else if (reason == reason::no_space) {
    sentence = words.no_space_there(peer, m.unsigned_field(2).value_or(0), m.unsigned_field(3).value_or(0));
  } else {
    sentence = words.peer_busy_sending(peer);
  }
  Batch batch = std::move(*batch_);
  batch_.reset();
  const std::size_t files = batch.files.size();
  put_back(batch, true);
  if (reason == reason::sending) {
    queue_.paused = false;
    session_.log("Batch goes back in the queue until the phone is free");
    return;
  }
  queue_.paused = true;
  session_.emit(event::Notify{sentence, words.queue_kept(files), ClickAction::none});
}

bool Sending::make_way_for(const std::string& id, std::int64_t number) {
  if (!active()) return true;
  if (!batch_ || batch_->accepted) {
    session_.log("Batch " + id + " offered while this PC is sending; said busy");
    session_.send(link::make_message(link::Keyword::BUSY, {id, reason::sending}));
    return false;
  }
  if (batch_->number >= number) {
    session_.log("Batch " + id + " offered while this PC offers its own; this PC goes first");
    session_.send(link::make_message(link::Keyword::BUSY, {id, reason::sending}));
    return false;
  }
  session_.log("\"" + session_.peer_name_or_default() + "\" offered a batch at the same moment; it goes first");
  Batch mine = std::move(*batch_);
  batch_.reset();
  put_back(mine, true);
  return true;
}

// Puts the files from current onward ahead of what is queued: batch a, b, c with current 1 and
// queue d gives b, c, d. Needs current to be at most files.size(). The batch is used up, so
// callers read any counts first and clear texts that already went out. No offset is kept: a
// half-sent file starts over in its next batch.
void Sending::put_back(Batch& batch, bool texts_too) {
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

void Sending::hand_over_texts() {
  Batch& b = *batch_;
  if (b.handed_texts) return;
  for (std::size_t t = 0; t < b.texts.size(); ++t) {
    const std::vector<std::string_view> pieces = link::cut_text(b.texts[t]);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      session_.send(link::make_message(
          link::Keyword::TEXT, {b.id, std::to_string(t), std::to_string(p), std::to_string(pieces.size())},
          pieces[p]));
    }
  }
  for (const std::string& folder : b.folders) {
    session_.send(link::make_message(link::Keyword::DIR, {b.id, folder}));
  }
  b.handed_texts = true;
}

NextStep Sending::send_next_file() {
  while (batch_) {
    Batch& b = *batch_;
    if (b.current >= b.files.size()) {
      const double seconds = seconds_between(b.began, session_.now());
      const double speed = seconds > 0 ? static_cast<double>(b.bytes_done) / 1'000'000.0 / seconds : 0;
      session_.log("All files handed over (" + one_decimal(seconds) + " s, " + one_decimal(speed) + " MB/s)");
      const std::size_t files = b.files.size();
      sent_titles_[b.id] = {session_.wording().sent_title(session_.peer_name_or_default(), files, b.texts.size()),
                            files};
      const std::optional<link::Message> done = std::move(b.done_early);
      handed_over_ = HandedOver{std::move(b), session_.now()};
      batch_.reset();
      return done ? sum_up(*done) : NextStep::none;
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
      session_.log("FILE " + std::to_string(b.current + 1) +
                   " can't be opened; skipped: " + session_.hidden(f.display_name(), false));
      b.bytes_total -= std::min(b.bytes_total, f.size);
      session_.send(link::make_message(
          link::Keyword::SKIP, {std::to_string(b.current), std::to_string(f.size), f.display_name()}));
      ++b.current;
      b.current_offset = 0;
      continue;
    }
    std::fclose(probe);
    const std::int64_t id = positive_random_number();
    const std::uint64_t offset = b.current_offset < f.size ? b.current_offset : 0;
    session_.send(link::make_message(
        link::Keyword::FILE, {std::to_string(id), std::to_string(b.current), std::to_string(f.size), f.mime_type,
                              f.folder_prefix, f.name, std::to_string(offset)}));
    session_.log("FILE " + std::to_string(b.current + 1) + "/" + std::to_string(b.files.size()) + " sending \"" +
                 session_.hidden(f.display_name(), false) + "\" " + std::to_string(f.size) + " bytes" +
                 (offset != 0 ? " (carrying on from " + std::to_string(offset) + ")" : std::string()));
    b.current_id = id;
    b.current_bytes = 0;
    session_.wire()->send_file(id, f.path, f.size - offset, offset);
    return NextStep::none;
  }
  return NextStep::none;
}

NextStep Sending::on_file_out(const link::FileOut& report) {
  if (!batch_ || batch_->current_id != report.id) return NextStep::none;
  Batch& b = *batch_;
  switch (report.kind) {
    case link::FileKind::Progress:
      b.current_bytes = report.bytes;
      b.samples.add(session_.now(), b.bytes_done + b.current_bytes);
      break;
    case link::FileKind::Done:
      session_.emit(event::FileDone{Direction::sending, b.files[b.current].display_name(), b.files[b.current].size});
      b.bytes_done += b.files[b.current].size;
      b.current_bytes = 0;
      b.current_id.reset();
      b.current_offset = 0;
      b.samples.add(session_.now(), b.bytes_done);
      ++b.current;
      return send_next_file();
    case link::FileKind::Failed: {
      const std::string name = b.files[b.current].display_name();
      stop(reason::transfer_failed, session_.wording().file_unreadable(name), true,
           session_.wording().file_unreadable(session_.hidden(name, false)));
      break;
    }
    case link::FileKind::Canceled:
      if (b.accepted) {
        stop(reason::transfer_canceled, session_.wording().peer_canceled(session_.peer_name_or_default()), false);
      }
      break;
  }
  return NextStep::none;
}

void Sending::stop(const std::string& code, const std::string& sentence, bool keep, const std::string& log_sentence) {
  if (!batch_) return;
  Batch batch = std::move(*batch_);
  batch_.reset();
  session_.log("Sending stopped (" + code + "): " + (log_sentence.empty() ? sentence : log_sentence));
  link::Link* link = session_.wire();
  if (batch.current_id && link) link->cancel_file(*batch.current_id);
  if (code != reason::transfer_canceled && code != reason::canceled_by_other_phone &&
      code != reason::disconnected_by_other_phone) {
    session_.send(link::make_message(link::Keyword::CANCEL, {batch.id, code}));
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
  session_.emit(
      event::Notify{sentence, kept > 0 ? session_.wording().queue_kept(kept) : std::string(), ClickAction::none});
}

void Sending::drop_at_goodbye() {
  if (!batch_) return;
  session_.log("Sending stopped (" + std::string(reason::canceled_by_user) + ")");
  if (batch_->current_id) session_.wire()->cancel_file(*batch_->current_id);
  session_.send(link::make_message(link::Keyword::CANCEL, {batch_->id, reason::canceled_by_user}));
  batch_.reset();
}

NextStep Sending::on_done(const link::Message& m) {
  const std::string id(m.field(0));
  const std::uint64_t saved = m.unsigned_field(1).value_or(0);
  const std::uint64_t failed = m.unsigned_field(2).value_or(0);
  const std::string result(m.field(3));
  session_.log("\"" + session_.peer_name_or_default() + "\" finished batch " + id + ": saved=" +
               std::to_string(saved) + " failed=" + std::to_string(failed) + " result=" + result);
  // The phone can answer before the link has reported the last file handed over.
  if (batch_ && batch_->id == id && batch_->accepted) {
    batch_->done_early = m;
    return NextStep::none;
  }
  return sum_up(m);
}

NextStep Sending::sum_up(const link::Message& m) {
  const std::string id(m.field(0));
  const std::uint64_t saved = m.unsigned_field(1).value_or(0);
  const std::uint64_t failed = m.unsigned_field(2).value_or(0);
  const std::string result(m.field(3));
  const auto title = sent_titles_.find(id);
  if (title == sent_titles_.end()) return NextStep::none;
  if (handed_over_ && handed_over_->batch.id == id) handed_over_.reset();
  const std::size_t files = title->second.second;
  std::string body = session_.wording().sent_body(session_.peer_name_or_default(), files, saved, failed, result);
  session_.emit(event::Notify{title->second.first, std::move(body), ClickAction::none});
  sent_titles_.erase(title);
  return NextStep::offer_next_batch;
}

NextStep Sending::on_cancel(const link::Message& m) {
  const std::string id(m.field(0));
  const std::string why(m.field(1));
  const std::string peer = session_.peer_name_or_default();
  const Wording& words = session_.wording();
  std::string code = reason::canceled_by_other_phone;
  std::string sentence = words.peer_canceled(peer);
  bool keep = true;
  if (why == reason::stalled) {
    code = reason::stalled;
    sentence = words.peer_stalled(peer);
  } else if (why.starts_with("no-space")) {
    code = reason::other_phone_no_space;
    sentence = words.peer_no_space(peer);
  } else if (why == reason::transfer_failed) {
    code = reason::transfer_failed;
    sentence = words.transfer_failed(peer);
  } else {
    keep = false;
  }
  if (batch_) {
    stop(code, sentence, keep);
    return NextStep::none;
  }
  // Every file was handed over already: nothing goes back, but the person learns why no
  // summary comes.
  handed_over_.reset();
  sent_titles_.erase(id);
  session_.log("Sending stopped (" + code + "): " + sentence);
  session_.emit(event::Notify{sentence, {}, ClickAction::none});
  return NextStep::offer_next_batch;
}

void Sending::pause() {
  // A batch waiting for DONE may not have reached the phone whole; it is asked about too.
  if (handed_over_ && !batch_) {
    batch_ = std::move(handed_over_->batch);
    handed_over_.reset();
  }
  if (!batch_) return;
  Batch& b = *batch_;
  link::Link* link = session_.wire();
  if (b.current_id && link) link->cancel_file(*b.current_id);
  b.paused = true;
  b.current_id.reset();
  b.current_bytes = 0;
  b.resume_asked.reset();
}

void Sending::ask_where_to_carry_on(const std::string& peer_name) {
  if (!batch_ || !batch_->paused) return;
  session_.log("Asking " + peer_name + " where to carry on batch " + batch_->id);
  batch_->resume_asked = session_.now();
  session_.send(link::make_message(link::Keyword::RESUME, {batch_->id}));
}

NextStep Sending::on_resume_ok(const link::Message& m) {
  if (!batch_ || batch_->id != m.field(0) || !batch_->paused || !batch_->resume_asked) return NextStep::none;
  Batch& b = *batch_;
  const std::uint64_t index = m.unsigned_field(1).value_or(0);
  const std::uint64_t offset = m.unsigned_field(2).value_or(0);
  session_.log("Carrying on from file " + std::to_string(index + 1) +
               (offset != 0 ? " at " + i18n::format_size(offset) : std::string()));
  b.paused = false;
  b.resume_asked.reset();
  if (!b.accepted) {
    b.accepted = true;
    b.began = session_.now();
  }
  b.current = static_cast<std::size_t>(std::min<std::uint64_t>(index, b.files.size()));
  b.current_offset = offset;
  b.bytes_done = 0;
  for (std::size_t i = 0; i < b.current; ++i) b.bytes_done += b.files[i].size;
  b.bytes_done = std::min(b.bytes_done, b.bytes_total);
  if (m.field(3) != "1") b.handed_texts = false;
  hand_over_texts();
  return send_next_file();
}

NextStep Sending::on_resume_no(const link::Message& m) {
  if (!batch_ || batch_->id != m.field(0) || !batch_->paused || !batch_->resume_asked) return NextStep::none;
  const Batch& b = *batch_;
  const bool texts_handed = b.handed_texts && (!b.texts.empty() || !b.folders.empty());
  const bool nothing_handed = !b.accepted || (b.current == 0 && !texts_handed);
  if (m.field(1) == reason::none && nothing_handed) {
    session_.log("\"" + session_.peer_name_or_default() + "\" has nothing of batch " + b.id +
                 "; it goes back in the queue");
    Batch batch = std::move(*batch_);
    batch_.reset();
    batch.current = 0;
    put_back(batch, true);
    queue_.paused = false;
    return NextStep::offer_next_batch;
  }
  stop(reason::resume_refused, session_.wording().couldnt_carry_on(session_.peer_name_or_default()), true);
  return NextStep::none;
}

void Sending::session_ended() {
  if (batch_) {
    Batch batch = std::move(*batch_);
    batch_.reset();
    session_.log("Sending stopped (" + std::string(reason::disconnected) + ")");
    if (batch.handed_texts) {
      batch.texts.clear();
      batch.folders.clear();
    }
    put_back(batch, true);
    if (!queue_.files.empty() || !queue_.texts.empty()) queue_.paused = true;
  }
  handed_over_.reset();
  sent_titles_.clear();
}

NextStep Sending::check_timers(Instant at) {
  // A paused batch waits for the phone's answer to RESUME instead of its first offer's.
  if (batch_ && !batch_->paused && !batch_->accepted && at - batch_->offered > offer_time_limit) {
    stop(reason::no_answer, session_.wording().no_answer(session_.peer_name_or_default()), true);
  }
  if (batch_ && batch_->resume_asked && at - *batch_->resume_asked > offer_time_limit) {
    stop(reason::no_answer, session_.wording().no_answer(session_.peer_name_or_default()), true);
  }
  if (handed_over_ && at - handed_over_->at > done_time_limit) {
    handed_over_.reset();
    return NextStep::offer_next_batch;
  }
  return NextStep::none;
}

Deadline Sending::next_deadline() const {
  Deadline due;
  if (batch_ && !batch_->paused && !batch_->accepted) due = once_past(batch_->offered, offer_time_limit);
  if (batch_ && batch_->resume_asked) due = earliest(due, once_past(*batch_->resume_asked, offer_time_limit));
  if (handed_over_) due = earliest(due, once_past(handed_over_->at, done_time_limit));
  return due;
}

void Sending::fill_queue_status(StatusSnapshot& s) const {
  s.queued_files = static_cast<std::uint32_t>(queue_.files.size());
  s.queued_texts = static_cast<std::uint32_t>(queue_.texts.size());
  s.queued_bytes = queue_.total_bytes();
  s.paused = queue_.paused;
}

std::optional<TransferStatus> Sending::status(Instant at, bool reconnecting) const {
  if (!batch_) return std::nullopt;
  const Batch& b = *batch_;
  TransferStatus t;
  t.peer_name = session_.peer_name_or_default();
  t.direction = Direction::sending;
  if (reconnecting) {
    t.note = session_.wording().reconnecting(t.peer_name);
  } else if (!b.accepted) {
    t.note = session_.wording().asking(t.peer_name);
  }
  t.item_count = static_cast<std::uint32_t>(b.files.size());
  t.item_number = static_cast<std::uint32_t>(std::min(b.current + 1, b.files.size()));
  if (b.current < b.files.size()) t.item_name = b.files[b.current].display_name();
  t.bytes_done = b.bytes_done + b.current_bytes;
  t.bytes_total = b.bytes_total;
  t.speed_mb_per_s = b.samples.mb_per_second(at);
  return t;
}

Deadline Sending::speed_changes_at(Instant at) const {
  return batch_ ? batch_->samples.changes_at(at) : std::nullopt;
}

}  // namespace quillimar::engine
