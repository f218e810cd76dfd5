// The engine's side of batches: which one goes first when both sides offer, and each
// message to the batch it is for.
#include "core/engine/engine.h"
#include "core/link/message.h"

namespace quillimar::engine {

namespace {

// A batch id is six hex digits; a long one names no batch and would only be echoed back.
constexpr std::size_t max_batch_id_bytes = 64;

// Keywords whose first field is held to the id limit. FILE and SKIP fall to the default, so
// on_batch_message passes them on whatever the length of that field.
bool names_a_batch(link::Keyword keyword) {
  using K = link::Keyword;
  switch (keyword) {
    case K::BATCH: case K::GO: case K::BUSY: case K::TEXT: case K::DIR: case K::DONE: case K::CANCEL:
    case K::RESUME: case K::RESUMEOK: case K::RESUMENO:
      return true;
    default:
      return false;
  }
}

}  // namespace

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
  if (names_a_batch(m->keyword) && m->field(0).size() > max_batch_id_bytes) {
    log("A " + std::string(word) + " with a batch id of " + std::to_string(m->field(0).size()) +
        " bytes; ignored");
    return true;
  }
  switch (m->keyword) {
    case link::Keyword::BATCH: on_batch_offer(*m); return true;
    case link::Keyword::GO: carry_out(sending_.on_go(*m)); return true;
    case link::Keyword::BUSY: sending_.on_busy(*m); return true;
    case link::Keyword::FILE: carry_out(receiving_.on_file_header(*m)); return true;
    case link::Keyword::SKIP: carry_out(receiving_.on_skip(*m)); return true;
    case link::Keyword::TEXT: carry_out(receiving_.on_text_piece(*m)); return true;
    case link::Keyword::DIR: receiving_.on_dir(*m); return true;
    case link::Keyword::DONE: carry_out(sending_.on_done(*m)); return true;
    case link::Keyword::CANCEL: on_cancel(*m); return true;
    case link::Keyword::RESUME: carry_out(receiving_.on_resume(*m)); return true;
    case link::Keyword::RESUMEOK: carry_out(sending_.on_resume_ok(*m)); return true;
    case link::Keyword::RESUMENO: carry_out(sending_.on_resume_no(*m)); return true;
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
    carry_out(fast_switch_.abandon(std::string(reason::busy),
                                   "FAST: the phone offered a batch during the switch; abandoned the switch"));
    // A switch that had taken this PC off its network took the session link with it.
    if (!session_.link() || session_.link()->link->closed()) return;
  }
  auto busy = [&](const char* why) {
    session_.link()->link->send_message(link::make_message(link::Keyword::BUSY, {id, why}));
  };
  if (goodbye_at_ || peer_leaving_) {
    log("Batch " + id + " offered while one side is leaving; said busy");
    busy(reason::leaving);
    return;
  }
  if (receiving_.active()) {
    log("Batch " + id + " offered while still receiving; said busy");
    busy(reason::receiving);
    return;
  }
  if (!sending_.make_way_for(id, number)) return;
  carry_out(receiving_.take_offer(id, number, file_count, total, largest, text_count));
}

void Engine::on_cancel(const link::Message& m) {
  const std::string id(m.field(0));
  const bool theirs = receiving_.is_batch(id);
  if (!theirs && !sending_.owns(id)) return;
  log("\"" + session_.peer_name_or_default() + "\" stopped batch " + id + " (" + std::string(m.field(1)) + ")");
  if (theirs) {
    carry_out(receiving_.stop(reason::canceled_by_other_phone,
                              words().peer_canceled_sending(session_.peer_name_or_default()), false));
    return;
  }
  carry_out(sending_.on_cancel(m));
}

}  // namespace quillimar::engine
