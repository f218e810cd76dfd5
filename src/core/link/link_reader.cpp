#include "core/link/link_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

#include "core/link/message.h"
#include "core/os/thread_name.h"
#include "core/text/utf8.h"

namespace quillimar::link {

LinkReader::LinkReader(Transport& transport, LinkState& state, ReaderOptions options)
    : transport_(transport), state_(state), options_(std::move(options)) {
  state_.on_close([this] { wake(); });
}

void LinkReader::start_sealing(SecretBytes receive_key) {
  {
    std::lock_guard lock(mutex_);
    receive_key_ = std::move(receive_key);
  }
  answered_.notify_all();
}

void LinkReader::accept_file(FileId id, std::uint64_t size) {
  {
    std::lock_guard lock(mutex_);
    accepted_[id] = size;
  }
  answered_.notify_all();
}

void LinkReader::canceled(FileId id) {
  {
    std::lock_guard lock(mutex_);
    accepted_.erase(id);
  }
  answered_.notify_all();
}

void LinkReader::wake() {
  { std::lock_guard lock(mutex_); }
  answered_.notify_all();
}

void LinkReader::run() {
  os::set_current_thread_name("link-" + std::to_string(state_.number()) + "-in");
  {
    PlainSource plain(transport_);
    try {
      read_all(plain);
    } catch (const ReadFailure& failure) {
      close_for(failure);
    } catch (const std::exception& failure) {
      state_.close(state_.texts().broke_receiving(failure.what()));
    }
  }
  // Part files of unfinished files stay; the engine clears the incoming folder.
  incoming_.clear();
  std::lock_guard lock(mutex_);
  receive_key_.wipe();
}

void LinkReader::close_for(const ReadFailure& failure) {
  const CloseTexts& texts = state_.texts();
  switch (failure.kind) {
    case FailureKind::silent:
      state_.close(texts.silent(socket_time_limit_seconds));
      break;
    case FailureKind::ended:
      state_.close(texts.closed());
      break;
    case FailureKind::failed:
      state_.close(texts.broke_receiving(failure.text));
      break;
  }
}

void LinkReader::read_all(PlainSource& plain) {
  std::unique_ptr<SealedSource> sealed;
  ByteSource* source = &plain;
  std::string text;
  while (!state_.closed()) {
    const FrameHeader frame = read_frame_header(*source);
    switch (frame.type) {
      case FrameType::message: {
        text.resize(frame.length);
        source->read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
        if (options_.only_accepted_files && sealed_) note_announced_file(text);
        state_.post(MessageIn{text::replace_invalid_utf8(text), sealed_});
        break;
      }
      case FrameType::key: {
        if (sealed_) throw ReadFailure(FailureKind::failed, "a second key marker");
        SecretBytes key = wait_for_key();
        if (state_.closed()) break;
        if (key.empty()) throw ReadFailure(FailureKind::failed, "the handshake didn't finish");
        sealed = std::make_unique<SealedSource>(plain, key);
        source = sealed.get();
        sealed_ = true;
        break;
      }
      case FrameType::keep_alive:
        break;
      case FrameType::begin:
        begin_file(frame);
        break;
      case FrameType::data: {
        const Pieces piece = source->take(frame.length);
        bytes_received_ += frame.length;
        file_data(frame.id, piece);
        break;
      }
      case FrameType::end:
        end_file(frame.id);
        break;
      case FrameType::cancel:
        peer_canceled(frame.id);
        break;
    }
  }
}

SecretBytes LinkReader::wait_for_key() {
  Clock& clock = state_.clock();
  std::unique_lock lock(mutex_);
  clock.wait_until(answered_, lock, clock.now() + key_wait_limit,
                   [&] { return state_.closed() || !receive_key_.empty(); });
  return receive_key_;
}

// The id of a FILE read here; the engine answers it with accept_file or cancel_file.
void LinkReader::note_announced_file(std::string_view text) {
  if (!text.starts_with("FILE\x1F")) return;
  const std::optional<Message> file = read_message(text);
  const std::optional<FileId> id = file ? file->signed_field(0) : std::nullopt;
  if (!id) return;
  announced_.push_back(*id);
  if (announced_.size() > max_open_incoming_files) announced_.pop_front();
}

// The size the engine accepted for a file that begins; nothing when it is not to be taken.
std::optional<std::uint64_t> LinkReader::accepted_size(FileId id) {
  const auto announced = std::find(announced_.begin(), announced_.end(), id);
  if (announced == announced_.end()) return std::nullopt;
  announced_.erase(announced);
  Clock& clock = state_.clock();
  std::unique_lock lock(mutex_);
  clock.wait_until(answered_, lock, clock.now() + key_wait_limit,
                   [&] { return state_.closed() || accepted_.contains(id) || state_.canceled(id); });
  const auto found = accepted_.find(id);
  if (found == accepted_.end()) return std::nullopt;
  const std::uint64_t size = found->second;
  accepted_.erase(found);
  return size;
}

void LinkReader::begin_file(const FrameHeader& frame) {
  const std::uint64_t byte_count = (frame.byte_count >> 63) != 0 ? 0 : frame.byte_count;
  if (!sealed_ || !state_.sending_sealed() || state_.canceled(frame.id)) return;
  if (auto found = incoming_.find(frame.id); found != incoming_.end()) drop(found);
  std::optional<std::uint64_t> accepted;
  if (options_.only_accepted_files) {
    accepted = accepted_size(frame.id);
    // Data for a file nobody accepted is read and dropped; nothing touches the disk.
    if (!accepted) return;
  }
  if (incoming_.size() >= max_open_incoming_files) {
    refuse_file(frame.id, byte_count);
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(options_.incoming_folder, ignored);
  const std::filesystem::path path = options_.incoming_folder / part_file_name(state_.number(), frame.id);
  IncomingFile file{PartFile(path), path, 0, byte_count, accepted, state_.clock().now()};
  if (!file.out.valid()) {
    refuse_file(frame.id, byte_count);
    return;
  }
  incoming_.emplace(frame.id, std::move(file));
}

void LinkReader::file_data(FileId id, const Pieces& piece) {
  auto found = incoming_.find(id);
  if (state_.canceled(id)) {
    if (found != incoming_.end()) drop(found);
    return;
  }
  if (found == incoming_.end()) return;
  IncomingFile& file = found->second;
  // More than was accepted is not written.
  const std::uint64_t size = piece[0].size() + piece[1].size();
  const bool too_long = file.accepted_size && size > *file.accepted_size - file.received;
  if (too_long || !file.out.write(piece)) {
    fail_incoming(found);
    return;
  }
  file.received += size;
  const auto now = state_.clock().now();
  if (now - file.last_report > progress_every) {
    file.last_report = now;
    state_.post(FileIn{id, file.received, file.byte_count, FileKind::Progress, {}});
  }
}

void LinkReader::end_file(FileId id) {
  auto found = incoming_.find(id);
  if (state_.canceled(id)) {
    if (found != incoming_.end()) drop(found);
    return;
  }
  if (found == incoming_.end()) return;
  if (found->second.accepted_size && found->second.received != *found->second.accepted_size) {
    fail_incoming(found);
    return;
  }
  IncomingFile file = std::move(found->second);
  incoming_.erase(found);
  if (!file.out.finish()) {
    std::error_code ignored;
    std::filesystem::remove(file.path, ignored);
    state_.post(FileIn{id, file.received, file.byte_count, FileKind::Failed, {}});
    return;
  }
  state_.post(FileIn{id, file.received, file.byte_count, FileKind::Done, file.path});
}

void LinkReader::peer_canceled(FileId id) {
  state_.cancel(id);
  const auto found = incoming_.find(id);
  if (found == incoming_.end()) return;
  const FileIn report{id, found->second.received, found->second.byte_count, FileKind::Canceled, {}};
  drop(found);
  state_.post(report);
}

void LinkReader::refuse_file(FileId id, std::uint64_t byte_count) {
  state_.cancel(id);
  options_.send_cancel(id);
  state_.post(FileIn{id, 0, byte_count, FileKind::Failed, {}});
}

// The file is deleted, the peer gets X and the engine a failure.
void LinkReader::fail_incoming(Incoming::iterator found) {
  const FileId id = found->first;
  const FileIn report{id, found->second.received, found->second.byte_count, FileKind::Failed, {}};
  drop(found);
  state_.cancel(id);
  options_.send_cancel(id);
  state_.post(report);
}

void LinkReader::drop(Incoming::iterator found) {
  const std::filesystem::path path = found->second.path;
  incoming_.erase(found);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace quillimar::link
