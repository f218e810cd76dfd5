#include <limits>
#include <system_error>

#include "core/engine/engine.h"
#include "core/engine/free_target.h"
#include "core/engine/safe_name.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "core/text/shown.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace fs = std::filesystem;

namespace {

std::uint64_t saturating_sum(std::initializer_list<std::uint64_t> values) {
  std::uint64_t sum = 0;
  for (std::uint64_t v : values) sum = v > std::numeric_limits<std::uint64_t>::max() - sum ? std::numeric_limits<std::uint64_t>::max() : sum + v;
  return sum;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The incoming folder is emptied after every batch: nothing may be saved under its name.
std::string outside_incoming(std::string part) {
  std::string lower = part;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == incoming_folder_name) part.insert(part.begin(), '_');
  return part;
}

}  // namespace

std::string new_batch_id();

std::string Engine::ExpectedFile::display_name() const {
  const std::string prefix = text::shown_line(folder_prefix);
  return prefix.empty() ? safe_name : prefix + "/" + safe_name;
}

bool Engine::on_batch_message(const link::MessageIn& in) {
  const link::MessageParts parts = link::split_message(in.text);
  const std::string_view word = parts.head.front();
  const std::optional<link::Message> m = link::read_message(in.text);
  if (!m) {
    if (word == "FILE") {
      log("Unreadable file details");
      return true;
    }
    return false;
  }
  switch (m->keyword) {
    case link::Keyword::BATCH: on_batch_offer(*m); return true;
    case link::Keyword::GO: on_go(*m); return true;
    case link::Keyword::BUSY: on_busy(*m); return true;
    case link::Keyword::FILE: on_file_header(*m); return true;
    case link::Keyword::SKIP: on_skip(*m); return true;
    case link::Keyword::TEXT: on_text_piece(*m); return true;
    case link::Keyword::DIR: on_dir(*m); return true;
    case link::Keyword::DONE: on_sent_done(*m); return true;
    case link::Keyword::CANCEL: on_cancel(*m); return true;
    case link::Keyword::RESUME: on_resume(*m); return true;
    case link::Keyword::RESUMEOK: on_resume_ok(*m); return true;
    case link::Keyword::RESUMENO: on_resume_no(*m); return true;
    default: return false;
  }
}

void Engine::on_batch_offer(const link::Message& m) {
  const std::string id(m.field(0));
  const std::int64_t number = m.signed_field(1).value_or(0);
  const std::uint64_t file_count = m.unsigned_field(2).value_or(0);
  const std::optional<std::uint64_t> total_field = m.unsigned_field(3);
  const std::optional<std::uint64_t> largest_field = m.unsigned_field(4);
  const std::uint64_t text_count = m.unsigned_field(5).value_or(0);
  if (!total_field || !largest_field) {
    // Read as 0 they would pass the space check: ignored like an offer with fields missing.
    log("Batch " + id + " offered with sizes that can't be read; ignored");
    return;
  }
  const std::uint64_t total = *total_field;
  const std::uint64_t largest = *largest_field;
  if (fast_switch_.under_way()) {
    fast_switch_.abandon(std::string(reason::busy),
                         "FAST: the phone offered a batch during the switch; abandoned the switch");
    // A switch that had taken this PC off its network took the session link with it.
    if (!session_link_ || session_link_->link->closed()) return;
  }
  auto busy = [&](const char* why, std::initializer_list<std::string_view> more = {}) {
    std::vector<std::string> fields{id, why};
    for (auto f : more) fields.emplace_back(f);
    session_link_->link->send_message(
        fields.size() == 2 ? link::make_message(link::Keyword::BUSY, {fields[0], fields[1]})
                           : link::make_message(link::Keyword::BUSY, {fields[0], fields[1], fields[2], fields[3]}));
  };
  if (goodbye_at_ || peer_leaving_) {
    log("Batch " + id + " offered while one side is leaving; said busy");
    busy(reason::leaving);
    return;
  }
  if (receiving_) {
    log("Batch " + id + " offered while still receiving; said busy");
    busy(reason::receiving);
    return;
  }
  if (sending_ || handed_over_) {
    if (!sending_ || sending_->accepted) {
      log("Batch " + id + " offered while this PC is sending; said busy");
      busy(reason::sending);
      return;
    }
    if (sending_->number >= number) {
      log("Batch " + id + " offered while this PC offers its own; this PC goes first");
      busy(reason::sending);
      return;
    }
    log("\"" + peer_name_or_default() + "\" offered a batch at the same moment; it goes first");
    SendingBatch mine = std::move(*sending_);
    sending_.reset();
    put_back(mine, true);
  }
  const std::uint64_t needed = saturating_sum({total, largest, space_margin});
  const std::optional<std::uint64_t> free = start_.platform->free_space(start_.download_folder);
  if (free && *free < needed) {
    log("Batch " + id + " needs about " + std::to_string(needed) + " bytes free; this PC has " +
        std::to_string(*free) + ". Said no space");
    const std::string need_text = std::to_string(needed);
    const std::string free_text = std::to_string(*free);
    busy(reason::no_space, {need_text, free_text});
    emit(event::Notify{with_name("core_notice_no_space_here",
                                 {{"total", i18n::format_size(total)}, {"free", i18n::format_size(*free)}}),
                       {}, ClickAction::none});
    return;
  }
  ReceivingBatch batch;
  batch.id = id;
  batch.sender = peer_name_or_default();
  batch.number = number;
  batch.file_count = file_count;
  batch.total = total;
  batch.room = total;
  batch.text_count = text_count;
  // The announced count is the phone's word; slots are made as pieces arrive, not up front.
  batch.began = batch.last_data = now();
  log("Batch " + id + " from \"" + batch.sender + "\": " + std::to_string(file_count) + " file(s), " +
      std::to_string(total) + " bytes, " + std::to_string(text_count) + " text(s)");
  receiving_ = std::move(batch);
  session_link_->link->send_message(link::make_message(link::Keyword::GO, {id}));
  maybe_finish_receiving();
}

void Engine::on_text_piece(const link::Message& m) {
  if (!receiving_ || m.field(0) != receiving_->id) return;
  for (std::size_t i = 1; i <= 3; ++i)
    if (!all_digits(m.field(i))) return;
  const auto index = m.unsigned_field(1);
  const auto part = m.unsigned_field(2);
  const auto count = m.unsigned_field(3);
  if (!index || !part || !count) return;
  ReceivingBatch& r = *receiving_;
  if (*index >= r.text_count || *count < 1 || *count > 101 || *part >= *count) return;
  const auto known = r.texts.find(*index);
  if (known != r.texts.end() && known->second.complete) return;
  if (text::utf16_length(m.body) > link::max_text_piece_units) {
    stop_receiving_over_bound("a text piece");
    return;
  }
  if (known == r.texts.end() && (r.incomplete_texts >= max_incomplete_texts || r.texts.size() >= max_texts_held)) {
    stop_receiving_over_bound("texts");
    return;
  }
  IncomingText& t = known != r.texts.end() ? known->second : r.texts[*index];
  if (t.part_count == 0) {
    t.part_count = *count;
    ++r.incomplete_texts;
  }
  if (t.part_count != *count) return;
  t.parts[*part] = m.body;
  r.last_data = now();
  if (t.parts.size() == t.part_count) {
    for (auto& [n, piece] : t.parts) t.joined += piece;
    t.parts.clear();
    t.complete = true;
    --r.incomplete_texts;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < t.joined.size(); ++characters) text::next_code_point(t.joined, at);
    r.text_characters += characters;
    if (characters > max_text_characters || r.text_characters > max_text_characters_held) {
      stop_receiving_over_bound("a text");
      return;
    }
    maybe_finish_receiving();
  }
}

void Engine::stop_receiving_over_bound(const std::string& what) {
  log("Receiving: " + what + " went past what this PC takes");
  stop_receiving(reason::transfer_failed, with_name("core_stop_file_failed"), true);
}

void Engine::on_dir(const link::Message& m) {
  if (!receiving_ || m.field(0) != receiving_->id) return;
  receiving_->last_data = now();
  fs::path target = start_.download_folder;
  bool top = true;
  for (const std::string& part : safe_parts(m.field(1))) {
    target /= text::path_from_utf8(top ? outside_incoming(part) : part);
    top = false;
  }
  std::error_code error;
  fs::create_directories(target, error);
  if (error) {
    log("Couldn't make an empty folder that came in a sent folder: " + error.message());
  } else {
    log("Made an empty folder that came in a sent folder");
  }
}

void Engine::on_file_header(const link::Message& m) {
  const auto id = m.signed_field(0);
  const auto index = m.unsigned_field(1);
  link::Link& wire = *session_link_->link;
  if (!receiving_) {
    // Data for no batch never reaches the disk.
    if (id) wire.cancel_file(*id);
    return;
  }
  ReceivingBatch& r = *receiving_;
  if (!id || !index) {
    log("Unreadable file details");
    return;
  }
  const auto known = r.files.find(*id);
  // Details past the announced count belong to no file of this batch; an id names one file.
  if (*index >= r.file_count || known != r.files.end()) {
    wire.cancel_file(*id);
    if (known != r.files.end() && !known->second.done) fail_file(*id, "its details came twice");
    return;
  }
  r.last_data = now();
  if (!m.field(6).empty()) {
    const auto offset = m.unsigned_field(6);
    if (offset && *offset > 0) {
      wire.cancel_file(*id);
      stop_receiving(reason::transfer_failed, with_name("core_stop_file_failed"), true);
      return;
    }
  }
  if (m.field(4).size() > max_folder_prefix_bytes || r.arriving >= max_files_arriving) {
    wire.cancel_file(*id);
    stop_receiving_over_bound(r.arriving >= max_files_arriving ? "files arriving at once" : "a folder prefix");
    return;
  }
  ExpectedFile f;
  f.index = static_cast<std::uint32_t>(*index);
  f.folder_prefix = std::string(m.field(4));
  f.safe_name = safe_part(m.field(5));
  f.size = m.unsigned_field(2).value_or(0);
  log("FILE " + std::to_string(*index + 1) + "/" + std::to_string(r.file_count) + " incoming \"" +
      hidden(f.display_name(), false) + "\" " + std::to_string(f.size) + " bytes " + std::string(m.field(3)));
  // What the free-space check allowed for bounds what may be written.
  const std::uint64_t taken = r.bytes_received + r.arriving_bytes;
  const bool fits = taken <= r.room && f.size <= r.room - taken;
  ++r.arriving;
  r.arriving_bytes += f.size;
  r.files[*id] = std::move(f);
  r.current = *id;
  if (!fits) {
    wire.cancel_file(*id);
    fail_file(*id, "larger than its batch announced");
    return;
  }
  const auto early = r.early.find(*id);
  if (early == r.early.end()) {
    wire.accept_file(*id, r.files[*id].size);
    return;
  }
  const fs::path part = early->second;
  r.early.erase(early);
  save_file(*id, part);
}

void Engine::mark_file_done(ExpectedFile& f) {
  ReceivingBatch& r = *receiving_;
  f.done = true;
  --r.arriving;
  r.arriving_bytes -= f.size;
  r.bytes_received += f.size;
  f.received = 0;
}

void Engine::fail_file(link::FileId id, const std::string& why) {
  ReceivingBatch& r = *receiving_;
  ExpectedFile& f = r.files[id];
  mark_file_done(f);
  log("FILE " + std::to_string(f.index + 1) + " couldn't be saved: " + why);
  ++r.failed;
  maybe_finish_receiving();
}

void Engine::save_file(link::FileId id, const fs::path& part) {
  ReceivingBatch& r = *receiving_;
  ExpectedFile& f = r.files[id];
  mark_file_done(f);
  fs::path folder = start_.download_folder;
  bool top = true;
  for (const std::string& p : safe_parts(f.folder_prefix)) {
    folder /= text::path_from_utf8(top ? outside_incoming(p) : p);
    top = false;
  }
  if (top) f.safe_name = outside_incoming(f.safe_name);
  std::error_code error;
  fs::create_directories(folder, error);
  FreeTarget target;
  if (!error) {
    target = free_target(folder, f.safe_name);
    error = target.error;
  }
  if (!error) {
    fs::rename(part, target.path, error);
    if (error) {
      error.clear();
      fs::copy_file(part, target.path, fs::copy_options::none, error);
      if (!error) {
        std::error_code ignored;
        fs::remove(part, ignored);
      }
    }
  }
  if (error) {
    std::error_code ignored;
    fs::remove(part, ignored);
    fail_file(id, error.message());
    return;
  }
  log("FILE " + std::to_string(f.index + 1) + " saved as \"" + hidden(target.name, false) + "\"");
  r.saved.push_back(target.path);
  ++r.saved_count;
  emit(event::FileDone{Direction::receiving, f.display_name(), f.size});
  maybe_finish_receiving();
}

void Engine::on_skip(const link::Message& m) {
  if (!receiving_) return;
  ReceivingBatch& r = *receiving_;
  ++r.skipped;
  if (const auto index = m.unsigned_field(0)) r.skipped_indexes.insert(*index);
  const std::uint64_t size = m.unsigned_field(1).value_or(0);
  r.total -= std::min(r.total, size);
  r.last_data = now();
  const std::string name(m.field(2));
  log("The phone couldn't open \"" + (name.empty() ? std::string("?") : hidden(name, false)) + "\"; skipped");
  maybe_finish_receiving();
}

void Engine::on_cancel(const link::Message& m) {
  const std::string id(m.field(0));
  const std::string why(m.field(1));
  const bool mine = (sending_ && sending_->id == id) || (handed_over_ && handed_over_->batch.id == id);
  const bool theirs = receiving_ && receiving_->id == id;
  if (!mine && !theirs) return;
  log("\"" + peer_name_or_default() + "\" stopped batch " + id + " (" + why + ")");
  if (theirs) {
    stop_receiving(reason::canceled_by_other_phone, with_name("core_stop_peer_canceled_sending"), false);
    return;
  }
  std::string code = reason::canceled_by_other_phone;
  std::string sentence = with_name("core_stop_peer_canceled");
  bool keep = true;
  if (why == reason::stalled) {
    code = reason::stalled;
    sentence = with_name("core_stop_peer_stalled");
  } else if (why.starts_with("no-space")) {
    code = reason::other_phone_no_space;
    sentence = with_name("core_stop_peer_no_space");
  } else if (why == reason::transfer_failed) {
    code = reason::transfer_failed;
    sentence = with_name("core_stop_transfer_failed");
  } else {
    keep = false;
  }
  if (sending_) {
    stop_sending(code, sentence, keep);
    return;
  }
  // Every file was handed over already: nothing goes back, but the person learns why no
  // summary comes.
  handed_over_.reset();
  sent_titles_.erase(id);
  log("Sending stopped (" + code + "): " + sentence);
  emit(event::Notify{sentence, {}, ClickAction::none});
  start_offer();
}

void Engine::on_file_in(const link::FileIn& report) {
  if (!receiving_) {
    // A file the engine already stopped: only its part file is left to remove.
    if (report.kind == link::FileKind::Done) {
      std::error_code ignored;
      fs::remove(report.path, ignored);
    }
    return;
  }
  ReceivingBatch& r = *receiving_;
  r.last_data = now();
  const auto known = r.files.find(report.id);
  switch (report.kind) {
    case link::FileKind::Progress:
      if (known != r.files.end()) {
        known->second.received = report.bytes;
        r.current = report.id;
      }
      r.samples.add(now(), received_bytes());
      break;
    case link::FileKind::Done:
      if (known == r.files.end()) {
        r.early[report.id] = report.path;
        if (r.early.size() > max_files_arriving) stop_receiving_over_bound("files finished before their details");
      } else if (!known->second.done) {
        save_file(report.id, report.path);
      }
      break;
    case link::FileKind::Failed: {
      const std::optional<std::uint64_t> free = start_.platform->free_space(start_.download_folder);
      if (free && *free < low_space_during) {
        stop_receiving(reason::no_space_during, with_name("core_stop_no_space_receiving"), true);
      } else if (session_link_ && !session_link_->link->closed()) {
        stop_receiving(reason::transfer_failed, with_name("core_stop_file_failed"), true);
      }
      break;
    }
    case link::FileKind::Canceled:
      stop_receiving(reason::transfer_canceled, with_name("core_stop_peer_canceled_sending"), false);
      break;
  }
}

std::uint64_t Engine::received_bytes() const {
  std::uint64_t bytes = receiving_->bytes_received;
  for (const auto& [id, f] : receiving_->files)
    if (!f.done) bytes += f.received;
  return bytes;
}

void Engine::maybe_finish_receiving() {
  if (!receiving_) return;
  const ReceivingBatch& r = *receiving_;
  if (r.saved_count + r.failed + r.skipped < r.file_count) return;
  std::uint64_t complete = 0;
  for (const auto& [index, t] : r.texts) complete += t.complete ? 1 : 0;
  if (complete < r.text_count) return;
  finish_receiving();
}

void Engine::stop_receiving(const std::string& code, const std::string& sentence, bool tell_phone) {
  if (!receiving_) return;
  ReceivingBatch& r = *receiving_;
  drop_arriving_files(r);
  log("Receiving stopped (" + code + "): " + sentence);
  if (tell_phone && session_link_ && !session_link_->link->closed()) {
    session_link_->link->send_message(link::make_message(link::Keyword::CANCEL, {r.id, code}));
  }
  r.stop = std::make_pair(code, sentence);
  finish_receiving();
}

void Engine::finish_receiving() {
  ReceivingBatch r = std::move(*receiving_);
  receiving_.reset();
  const std::string result = r.stop ? r.stop->first : (r.failed == 0 ? "success" : "partial");
  const double seconds = seconds_between(r.began, now());
  const double speed = seconds > 0 ? static_cast<double>(r.bytes_received) / 1'000'000.0 / seconds : 0;
  log("Batch finished: " + std::to_string(r.saved_count) + " saved, " + std::to_string(r.failed) + " failed, " +
      one_decimal(speed) + " MB/s");
  const std::optional<std::uint64_t> free = start_.platform->free_space(start_.download_folder);
  const std::string free_text = free ? std::to_string(*free) : std::string();
  if (session_link_ && !session_link_->link->closed()) {
    session_link_->link->send_message(link::make_message(
        link::Keyword::DONE,
        {r.id, std::to_string(r.saved_count), std::to_string(r.failed), result, free_text}));
  }
  last_finished_ = FinishedBatch{r.id, result, r.saved_count, r.failed, free_text};
  std::vector<std::string> texts;
  for (auto& [index, t] : r.texts)
    if (t.complete) texts.push_back(std::move(t.joined));
  if (!texts.empty()) emit(event::MessagesArrived{r.sender, texts});
  if (r.saved_count > 0) emit(event::Arrived{r.saved.size() == 1 ? r.saved.front() : start_.download_folder});

  const std::string name = r.sender;
  const std::uint64_t n = r.file_count;
  const std::string saved = std::to_string(r.saved_count);
  auto fill = [&](std::string_view key, std::uint64_t count, std::initializer_list<i18n::Placeholder> more) {
    std::vector<i18n::Placeholder> all{{"name", name}};
    const std::string count_text = std::to_string(count);
    all.emplace_back("n", count_text);
    all.insert(all.end(), more.begin(), more.end());
    return i18n::plural_text_for(key, count, std::span<const i18n::Placeholder>(all));
  };
  const std::string folder = text::path_text(start_.download_folder);
  const std::string body = fill("core_received_body", 0, {{"folder", folder}});
  event::Notify notice;
  if (r.stop) {
    if (r.saved_count > 0) {
      notice = {fill("core_receive_stopped_after", n, {{"saved", saved}, {"why", r.stop->second}}), {},
                ClickAction::open_download_folder};
    } else {
      notice = {fill("core_receive_stopped", 0, {{"why", r.stop->second}}), {}, ClickAction::none};
    }
  } else if (r.failed > 0) {
    notice = {fill("core_received_with_problems", n, {{"saved", saved}}), body, ClickAction::open_download_folder};
  } else if (r.saved_count > 0) {
    const std::string title =
        texts.empty()
            ? fill("core_received_title_files", r.saved_count, {})
            : fill("core_received_title_both", 0,
                   {{"files", i18n::plural_text_for("core_files", r.saved_count, {{"n", saved}})},
                    {"messages", i18n::plural_text_for("core_messages", texts.size(),
                                                       {{"n", std::to_string(texts.size())}})}});
    notice = {title, body, ClickAction::open_download_folder};
  } else if (!texts.empty()) {
    notice = {texts.size() == 1 ? fill("core_received_title_message", 1, {})
                                : fill("core_received_title_messages", texts.size(), {}),
              {}, ClickAction::open_messages};
  } else {
    // Every file was skipped by the phone: nothing arrived to speak of.
    notice = {fill("core_received_title_files", 0, {}), {}, ClickAction::none};
  }
  emit(std::move(notice));
  clean_incoming_folder();
  start_offer();
}

void Engine::check_receiving_timers(Instant at) {
  if (!receiving_) return;
  const ReceivingBatch& r = *receiving_;
  if (r.paused) {
    if (r.resume_wait_since && at - *r.resume_wait_since > resume_time_limit) {
      stop_receiving(reason::disconnected, with_name("core_stop_couldnt_carry_on"), true);
    }
  } else if (at - r.last_data > stall_time_limit) {
    stop_receiving(reason::stalled, with_name("core_stop_stalled"), true);
  }
}

void Engine::stop_batches_at_session_end() {
  if (sending_) {
    SendingBatch batch = std::move(*sending_);
    sending_.reset();
    log("Sending stopped (" + std::string(reason::disconnected) + ")");
    if (!batch.handed_texts) {
      put_back(batch, true);
    } else {
      batch.texts.clear();
      batch.folders.clear();
      put_back(batch, true);
    }
    if (!queue_.files.empty() || !queue_.texts.empty()) queue_.paused = true;
  }
  handed_over_.reset();
  if (receiving_) stop_receiving(reason::disconnected, with_name("core_stop_disconnected"), false);
}

void Engine::clean_incoming_folder() {
  if (receiving_) return;
  std::error_code ignored;
  fs::remove_all(start_.download_folder / incoming_folder_name, ignored);
}

}  // namespace quillimar::engine
