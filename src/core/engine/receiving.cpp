#include "core/engine/receiving.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "core/engine/free_target.h"
#include "core/engine/safe_name.h"
#include "core/link/message.h"
#include "core/text/shown.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace fs = std::filesystem;

namespace {

// The phone announces these sizes, so a sum past 64 bits stays at the maximum instead of wrapping
// to a small number that would pass the space check.
std::uint64_t saturating_sum(std::initializer_list<std::uint64_t> values) {
  std::uint64_t sum = 0;
  for (std::uint64_t v : values) sum = v > std::numeric_limits<std::uint64_t>::max() - sum ? std::numeric_limits<std::uint64_t>::max() : sum + v;
  return sum;
}

// An empty field is not a number either, so a missing one is refused as well.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The incoming folder is emptied after every batch: nothing may be saved under its name.
std::string outside_incoming(std::string part) {
  // Only the copy is lowered for the comparison, so a name that differs from the folder's just in
  // case is caught while the returned part keeps its own case.
  std::string lower = part;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == incoming_folder_name) part.insert(part.begin(), '_');
  return part;
}

// The folders a relative path names under the download folder, made safe.
std::vector<std::string> folder_parts(std::string_view relative) {
  std::vector<std::string> parts = safe_parts(relative);
  // Only the first part sits directly in the download folder, so only it can meet the incoming
  // folder.
  if (!parts.empty()) parts.front() = outside_incoming(std::move(parts.front()));
  return parts;
}

// Windows takes no path this deep; making it level by level would only cost time.
bool deeper_than_any_path(const std::vector<std::string>& parts) {
  if (parts.size() > max_folder_levels) return true;
  std::size_t units = 0;
  // The extra unit is the separator after each part: "ab" and "cde" count 3 + 4 = 7.
  for (const std::string& part : parts) units += text::utf16_length(part) + 1;
  return units > max_folder_prefix_units;
}

}  // namespace

// For logs and status only; the folders on disk are worked out from folder_prefix by folder_parts.
std::string Receiving::ExpectedFile::display_name() const {
  const std::string prefix = text::shown_line(folder_prefix);
  return prefix.empty() ? safe_name : prefix + "/" + safe_name;
}

NextStep Receiving::take_offer(const std::string& id, std::int64_t number, std::uint64_t file_count, std::uint64_t total,
                           std::uint64_t largest, std::uint64_t text_count) {
  const std::uint64_t needed = saturating_sum({total, largest, space_margin});
  const std::optional<std::uint64_t> free = session_.start().platform->free_space(session_.start().download_folder);
  if (free && *free < needed) {
    session_.log("Batch " + id + " needs about " + std::to_string(needed) + " bytes free; this PC has " +
                 std::to_string(*free) + ". Said no space");
    session_.send(link::make_message(link::Keyword::BUSY,
                                     {id, reason::no_space, std::to_string(needed), std::to_string(*free)}));
    session_.emit(event::Notify{session_.wording().no_space_here(session_.peer_name_or_default(), total, *free), {},
                                ClickAction::none});
    return NextStep::none;
  }
  Batch batch;
  batch.id = id;
  batch.sender = session_.peer_name_or_default();
  batch.number = number;
  batch.file_count = file_count;
  batch.total = total;
  batch.room = total;
  batch.text_count = text_count;
  // The announced count is the phone's word; slots are made as pieces arrive, not up front.
  batch.began = batch.last_data = session_.now();
  session_.log("Batch " + id + " from \"" + batch.sender + "\": " + std::to_string(file_count) + " file(s), " +
               std::to_string(total) + " bytes, " + std::to_string(text_count) + " text(s)");
  batch_ = std::move(batch);
  session_.send(link::make_message(link::Keyword::GO, {id}));
  return maybe_finish();
}

NextStep Receiving::on_text_piece(const link::Message& m) {
  if (!batch_ || m.field(0) != batch_->id) return NextStep::none;
  for (std::size_t i = 1; i <= 3; ++i)
    if (!all_digits(m.field(i))) return NextStep::none;
  const auto index = m.unsigned_field(1);
  const auto part = m.unsigned_field(2);
  const auto count = m.unsigned_field(3);
  if (!index || !part || !count) return NextStep::none;
  Batch& r = *batch_;
  if (*index >= r.text_count || *count < 1 || *count > 101 || *part >= *count) return NextStep::none;
  const auto known = r.texts.find(*index);
  if (known != r.texts.end() && known->second.complete) return NextStep::none;
  if (text::utf16_length(m.body) > link::max_text_piece_units) return stop_over_bound("a text piece");
  if (known == r.texts.end() && (r.incomplete_texts >= max_incomplete_texts || r.texts.size() >= max_texts_held)) {
    return stop_over_bound("texts");
  }
  IncomingText& t = known != r.texts.end() ? known->second : r.texts[*index];
  if (t.part_count == 0) {
    t.part_count = *count;
    ++r.incomplete_texts;
  }
  if (t.part_count != *count) return NextStep::none;
  t.parts[*part] = m.body;
  r.last_data = session_.now();
  if (t.parts.size() == t.part_count) {
    for (auto& [n, piece] : t.parts) t.joined += piece;
    t.parts.clear();
    t.complete = true;
    --r.incomplete_texts;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < t.joined.size(); ++characters) text::next_code_point(t.joined, at);
    r.text_characters += characters;
    if (characters > max_text_characters || r.text_characters > max_text_characters_held) {
      return stop_over_bound("a text");
    }
    return maybe_finish();
  }
  return NextStep::none;
}

NextStep Receiving::stop_over_bound(const std::string& what) {
  session_.log("Receiving: " + what + " went past what this PC takes");
  return stop(reason::transfer_failed, session_.wording().file_failed(), true);
}

void Receiving::on_dir(const link::Message& m) {
  if (!batch_ || m.field(0) != batch_->id) return;
  batch_->last_data = session_.now();
  if (m.field(1).size() > max_folder_prefix_bytes || deeper_than_any_path(safe_parts(m.field(1)))) {
    session_.log("Couldn't make an empty folder that came in a sent folder: deeper than any path");
    return;
  }
  const FreeTarget made = free_folder(session_.start().download_folder, folder_parts(m.field(1)), batch_->numbers);
  if (made.error) {
    session_.log("Couldn't make an empty folder that came in a sent folder: " + made.error.message());
  } else {
    session_.log("Made an empty folder that came in a sent folder");
  }
}

NextStep Receiving::on_file_header(const link::Message& m) {
  const auto id = m.signed_field(0);
  const auto index = m.unsigned_field(1);
  link::Link& wire = *session_.wire();
  if (!batch_) {
    // Data for no batch never reaches the disk.
    if (id) wire.cancel_file(*id);
    return NextStep::none;
  }
  Batch& r = *batch_;
  if (!id || !index) {
    session_.log("Unreadable file details");
    return NextStep::none;
  }
  const auto known = r.files.find(*id);
  // Details past the announced count belong to no file of this batch; an id names one file.
  if (*index >= r.file_count || known != r.files.end()) {
    wire.cancel_file(*id);
    return known != r.files.end() ? fail_file(*id, "its details came twice") : NextStep::none;
  }
  // An index names one file too: one done or arriving is not counted again.
  if (r.finished.contains(*index) || is_arriving(*index)) {
    wire.cancel_file(*id);
    session_.log("FILE " + std::to_string(*index + 1) + " was announced again; ignored");
    return NextStep::none;
  }
  r.last_data = session_.now();
  if (!m.field(6).empty()) {
    const auto offset = m.unsigned_field(6);
    if (offset && *offset > 0) {
      wire.cancel_file(*id);
      return stop(reason::transfer_failed, session_.wording().file_failed(), true);
    }
  }
  if (r.files.size() >= max_files_arriving) {
    wire.cancel_file(*id);
    return stop_over_bound("files arriving at once");
  }
  if (m.field(4).size() > max_folder_prefix_bytes || deeper_than_any_path(safe_parts(m.field(4)))) {
    wire.cancel_file(*id);
    return stop_over_bound("a folder prefix");
  }
  ExpectedFile f;
  f.index = *index;
  f.folder_prefix = std::string(m.field(4));
  f.safe_name = safe_part(m.field(5));
  f.size = m.unsigned_field(2).value_or(0);
  session_.log("FILE " + std::to_string(*index + 1) + "/" + std::to_string(r.file_count) + " incoming \"" +
               session_.hidden(f.display_name(), false) + "\" " + std::to_string(f.size) + " bytes " +
               std::string(m.field(3)));
  // What the free-space check allowed for bounds what may be written.
  const std::uint64_t taken = r.bytes_received + r.arriving_bytes;
  const bool fits = taken <= r.room && f.size <= r.room - taken;
  r.arriving_bytes += f.size;
  r.current_name = f.display_name();
  r.files[*id] = std::move(f);
  if (!fits) {
    wire.cancel_file(*id);
    return fail_file(*id, "larger than its batch announced");
  }
  const auto early = r.early.find(*id);
  if (early == r.early.end()) {
    wire.accept_file(*id, r.files[*id].size);
    return NextStep::none;
  }
  const fs::path part = early->second;
  r.early.erase(early);
  return save_file(*id, part);
}

void Receiving::mark_file_done(link::FileId id) {
  Batch& r = *batch_;
  const auto found = r.files.find(id);
  const ExpectedFile& f = found->second;
  r.arriving_bytes -= f.size;
  r.bytes_received += f.size;
  r.partly_received -= f.received;
  r.finished.insert(f.index);
  r.files.erase(found);
  // The progress line's number is the next file's: it names a file still on its way, or none.
  r.current_name = r.files.empty() ? std::string() : r.files.begin()->second.display_name();
}

// Needs a batch. Files are keyed by the link's id, so finding one by its index takes a scan.
bool Receiving::is_arriving(std::uint64_t index) const {
  return std::any_of(batch_->files.begin(), batch_->files.end(),
                     [&](const auto& file) { return file.second.index == index; });
}

NextStep Receiving::fail_file(link::FileId id, const std::string& why) {
  Batch& r = *batch_;
  const std::uint64_t index = r.files.at(id).index;
  mark_file_done(id);
  session_.log("FILE " + std::to_string(index + 1) + " couldn't be saved: " + why);
  ++r.failed;
  return maybe_finish();
}

NextStep Receiving::save_file(link::FileId id, const fs::path& part) {
  Batch& r = *batch_;
  ExpectedFile& f = r.files.at(id);
  const std::vector<std::string> folders = folder_parts(f.folder_prefix);
  if (folders.empty()) f.safe_name = outside_incoming(f.safe_name);
  const FreeTarget folder = free_folder(session_.start().download_folder, folders, r.numbers);
  std::error_code error = folder.error;
  FreeTarget target;
  if (!error) {
    target = free_target(folder.path, f.safe_name, r.numbers);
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
    return fail_file(id, error.message());
  }
  session_.log("FILE " + std::to_string(f.index + 1) + " saved as \"" + session_.hidden(target.name, false) + "\"");
  if (!r.first_saved) r.first_saved = target.path;
  ++r.saved_count;
  event::FileDone saved{Direction::receiving, f.display_name(), f.size};
  mark_file_done(id);
  session_.emit(std::move(saved));
  return maybe_finish();
}

NextStep Receiving::on_skip(const link::Message& m) {
  if (!batch_) return NextStep::none;
  Batch& r = *batch_;
  const auto index = m.unsigned_field(0);
  // A file already counted, or none of this batch's, is not counted again.
  if (!index || *index >= r.file_count || r.finished.contains(*index) || is_arriving(*index)) {
    if (!r.refused_a_skip) session_.log("The phone skipped a file this batch isn't waiting for; ignored");
    r.refused_a_skip = true;
    return NextStep::none;
  }
  r.finished.insert(*index);
  ++r.skipped;
  const std::uint64_t size = m.unsigned_field(1).value_or(0);
  r.total -= std::min(r.total, size);
  r.last_data = session_.now();
  const std::string name(m.field(2));
  session_.log("The phone couldn't open \"" + (name.empty() ? std::string("?") : session_.hidden(name, false)) +
               "\"; skipped");
  return maybe_finish();
}

NextStep Receiving::on_file_in(const link::FileIn& report) {
  if (!batch_) {
    // A file the engine already stopped: only its part file is left to remove.
    if (report.kind == link::FileKind::Done) {
      std::error_code ignored;
      fs::remove(report.path, ignored);
    }
    return NextStep::none;
  }
  Batch& r = *batch_;
  r.last_data = session_.now();
  const auto known = r.files.find(report.id);
  switch (report.kind) {
    case link::FileKind::Progress:
      if (known != r.files.end()) {
        ExpectedFile& f = known->second;
        r.partly_received = r.partly_received - f.received + report.bytes;
        f.received = report.bytes;
        r.current_name = f.display_name();
      }
      r.samples.add(session_.now(), received_bytes());
      return NextStep::none;
    case link::FileKind::Done:
      if (known != r.files.end()) return save_file(report.id, report.path);
      r.early[report.id] = report.path;
      if (r.early.size() > max_files_arriving) return stop_over_bound("files finished before their details");
      return NextStep::none;
    case link::FileKind::Failed: {
      const std::optional<std::uint64_t> free = session_.start().platform->free_space(session_.start().download_folder);
      if (free && *free < low_space_during) {
        return stop(reason::no_space_during, session_.wording().no_space_receiving(), true);
      }
      if (!session_.link_open()) return NextStep::none;
      return stop(reason::transfer_failed, session_.wording().file_failed(), true);
    }
    case link::FileKind::Canceled:
      return stop(reason::transfer_canceled,
                  session_.wording().peer_canceled_sending(session_.peer_name_or_default()), false);
  }
  return NextStep::none;
}

NextStep Receiving::on_resume(const link::Message& m) {
  const std::string id(m.field(0));
  if (batch_ && batch_->id == id) {
    pause();
    Batch& r = *batch_;
    const std::uint64_t next = r.finished.first_missing();
    std::uint64_t complete_texts = 0;
    for (const auto& [index, t] : r.texts) complete_texts += t.complete ? 1 : 0;
    const bool texts_done = complete_texts >= r.text_count;
    session_.send(
        link::make_message(link::Keyword::RESUMEOK, {id, std::to_string(next), "0", texts_done ? "1" : "0"}));
    r.paused = false;
    r.resume_wait_since.reset();
    r.last_data = session_.now();
    session_.log("\"" + session_.peer_name_or_default() + "\" carries on batch " + id + " from file " +
                 std::to_string(next + 1) + "/" + std::to_string(r.file_count));
    return maybe_finish();
  }
  if (last_finished_ && last_finished_->id == id) {
    const FinishedBatch& f = *last_finished_;
    if (f.result == "success" || f.result == "partial") {
      session_.send(link::make_message(link::Keyword::RESUMEOK, {id, resume_index_finished, "0", "1"}));
      session_.send(link::make_message(
          link::Keyword::DONE, {id, std::to_string(f.saved), std::to_string(f.failed), f.result, f.free_space}));
    } else {
      session_.send(link::make_message(link::Keyword::RESUMENO, {id, "stopped"}));
    }
    return NextStep::none;
  }
  session_.send(link::make_message(link::Keyword::RESUMENO, {id, reason::none}));
  return NextStep::none;
}

void Receiving::pause() {
  if (!batch_ || batch_->paused) return;
  Batch& r = *batch_;
  r.paused = true;
  r.resume_wait_since.reset();
  session_.log("Receiving batch " + r.id + " paused: " + std::to_string(r.saved_count + r.failed + r.skipped) +
               " of " + std::to_string(r.file_count) + " file(s) done; waiting for the phone to carry on");
  // Files still arriving come again from their first byte, under new ids.
  drop_arriving_files();
}

void Receiving::drop_arriving_files() {
  Batch& r = *batch_;
  std::error_code ignored;
  for (const auto& [id, file] : r.files) {
    if (const SessionLink* session_link = session_.link()) {
      session_link->link->cancel_file(id);
      fs::remove(session_.start().download_folder / incoming_folder_name /
                     link::part_file_name(session_link->number, id),
                 ignored);
    }
  }
  r.files.clear();
  r.arriving_bytes = 0;
  r.partly_received = 0;
  for (const auto& [id, path] : r.early) fs::remove(path, ignored);
  r.early.clear();
  r.current_name.clear();
}

void Receiving::wait_for_phone(const std::string& peer_name) {
  if (!batch_ || !batch_->paused) return;
  session_.log("Waiting for " + peer_name + " to carry on batch " + batch_->id);
  batch_->resume_wait_since = session_.now();
}

// Needs a batch. Adds finished files at full size to the reported part of those arriving.
std::uint64_t Receiving::received_bytes() const {
  return batch_->bytes_received + batch_->partly_received;
}

NextStep Receiving::maybe_finish() {
  if (!batch_) return NextStep::none;
  const Batch& r = *batch_;
  if (r.saved_count + r.failed + r.skipped < r.file_count) return NextStep::none;
  std::uint64_t complete = 0;
  for (const auto& [index, t] : r.texts) complete += t.complete ? 1 : 0;
  if (complete < r.text_count) return NextStep::none;
  return finish();
}

NextStep Receiving::stop(const std::string& code, const std::string& sentence, bool tell_phone) {
  if (!batch_) return NextStep::none;
  Batch& r = *batch_;
  drop_arriving_files();
  session_.log("Receiving stopped (" + code + "): " + sentence);
  if (tell_phone && session_.link_open()) {
    session_.send(link::make_message(link::Keyword::CANCEL, {r.id, code}));
  }
  r.stop = std::make_pair(code, sentence);
  return finish();
}

NextStep Receiving::finish() {
  Batch r = std::move(*batch_);
  batch_.reset();
  const std::string result = r.stop ? r.stop->first : (r.failed == 0 ? "success" : "partial");
  const double seconds = seconds_between(r.began, session_.now());
  const double speed = seconds > 0 ? static_cast<double>(r.bytes_received) / 1'000'000.0 / seconds : 0;
  session_.log("Batch finished: " + std::to_string(r.saved_count) + " saved, " + std::to_string(r.failed) +
               " failed, " + one_decimal(speed) + " MB/s");
  const std::optional<std::uint64_t> free = session_.start().platform->free_space(session_.start().download_folder);
  const std::string free_text = free ? std::to_string(*free) : std::string();
  if (session_.link_open()) {
    session_.send(link::make_message(
        link::Keyword::DONE,
        {r.id, std::to_string(r.saved_count), std::to_string(r.failed), result, free_text}));
  }
  last_finished_ = FinishedBatch{r.id, result, r.saved_count, r.failed, free_text};
  std::vector<std::string> texts;
  for (auto& [index, t] : r.texts)
    if (t.complete) texts.push_back(std::move(t.joined));
  if (!texts.empty()) session_.emit(event::MessagesArrived{r.sender, texts});
  if (r.saved_count > 0) {
    session_.emit(event::Arrived{r.saved_count == 1 ? *r.first_saved : session_.start().download_folder});
  }

  session_.emit(session_.wording().received(ReceivedFacts{r.sender, text::path_text(session_.start().download_folder),
                                                          r.file_count, r.saved_count, r.failed, texts.size(),
                                                          r.stop ? std::optional(r.stop->second) : std::nullopt}));
  clean_incoming_folder();
  return NextStep::offer_next_batch;
}

NextStep Receiving::check_timers(Instant at) {
  if (!batch_) return NextStep::none;
  const Batch& r = *batch_;
  if (r.paused) {
    if (r.resume_wait_since && at - *r.resume_wait_since > resume_time_limit) {
      return stop(reason::disconnected, session_.wording().couldnt_carry_on(session_.peer_name_or_default()), true);
    }
  } else if (at - r.last_data > stall_time_limit) {
    return stop(reason::stalled, session_.wording().stalled(), true);
  }
  return NextStep::none;
}

Deadline Receiving::next_deadline() const {
  if (!batch_) return std::nullopt;
  const Batch& r = *batch_;
  if (!r.paused) return once_past(r.last_data, stall_time_limit);
  return r.resume_wait_since ? Deadline(once_past(*r.resume_wait_since, resume_time_limit)) : std::nullopt;
}

Deadline Receiving::speed_changes_at(Instant at) const {
  return batch_ ? batch_->samples.changes_at(at) : std::nullopt;
}

std::optional<TransferStatus> Receiving::status(Instant at, bool reconnecting) const {
  if (!batch_) return std::nullopt;
  const Batch& r = *batch_;
  TransferStatus t;
  t.peer_name = r.sender;
  t.direction = Direction::receiving;
  if (reconnecting) t.note = session_.wording().reconnecting(session_.peer_name_or_default());
  // Shown counts stop at what the status holds; the batch itself counts in 64 bits.
  const std::uint64_t shown_count = std::min<std::uint64_t>(r.file_count, std::numeric_limits<std::uint32_t>::max());
  t.item_count = static_cast<std::uint32_t>(shown_count);
  t.item_number = static_cast<std::uint32_t>(std::min(r.saved_count + r.failed + r.skipped + 1, shown_count));
  t.item_name = r.current_name;
  t.bytes_done = received_bytes();
  t.bytes_total = r.total;
  t.speed_mb_per_s = r.samples.mb_per_second(at);
  return t;
}
void Receiving::clean_incoming_folder() {
  if (batch_) return;
  std::error_code ignored;
  fs::remove_all(session_.start().download_folder / incoming_folder_name, ignored);
}

NextStep Receiving::session_ended() {
  const NextStep next = stop(reason::disconnected, session_.wording().disconnected(), false);
  // A later session's RESUME must not be answered from this one's batches.
  last_finished_.reset();
  return next;
}

}  // namespace quillimar::engine
