#include "core/link/link_writer.h"

#include "core/os/thread_name.h"

namespace quillimar::link {

LinkWriter::LinkWriter(Transport& transport, LinkState& state) : transport_(transport), state_(state) {
  state_.on_close([this] { wake(); });
}

void LinkWriter::message(std::string text) { push_control(std::move(text)); }

void LinkWriter::file(FileId id, std::filesystem::path path, std::uint64_t byte_count,
                      std::uint64_t start_offset) {
  {
    std::lock_guard lock(mutex_);
    files_.push_back(FileItem{id, std::move(path), byte_count, start_offset});
    all_sent_ = false;
  }
  changed_.notify_all();
}

void LinkWriter::cancel(FileId id) { push_control(CancelItem{id}); }

void LinkWriter::start_sealing(SecretBytes send_key) {
  {
    std::lock_guard lock(mutex_);
    send_key_ = std::move(send_key);
  }
  push_control(KeyMarker{});
}

bool LinkWriter::wait_until_sent(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return state_.closed() || all_sent_; });
  return all_sent_ && !state_.closed();
}

std::size_t LinkWriter::queued_size(const ControlItem& item) {
  const auto* text = std::get_if<std::string>(&item);
  return queued_item_overhead + (text != nullptr ? text->size() : 0);
}

void LinkWriter::push_control(ControlItem item) {
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    const std::size_t size = queued_size(item);
    full = control_bytes_ + size > max_queued_control_bytes;
    if (!full) {
      control_bytes_ += size;
      control_.push_back(std::move(item));
      all_sent_ = false;
    }
  }
  if (full) {
    state_.close(state_.texts().broke_sending("the other side stopped reading"));
    return;
  }
  changed_.notify_all();
}

void LinkWriter::wake() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void LinkWriter::run() {
  os::set_current_thread_name("link-" + std::to_string(state_.number()) + "-out");
  FrameWriter writer(transport_);
  try {
    write_all(writer);
  } catch (const WriteFailure& failure) {
    state_.close(state_.texts().broke_sending(failure.text));
  } catch (const std::exception& failure) {
    state_.close(state_.texts().broke_sending(failure.what()));
  }
  std::lock_guard lock(mutex_);
  send_key_.wipe();
}

void LinkWriter::write_all(FrameWriter& writer) {
  Clock& clock = state_.clock();
  std::optional<OutFile> current;
  Bytes piece(max_piece);
  while (!state_.closed()) {
    std::unique_lock lock(mutex_);
    if (!control_.empty()) {
      ControlItem item = std::move(control_.front());
      control_.pop_front();
      control_bytes_ -= queued_size(item);
      lock.unlock();
      send_control(writer, item);
      continue;
    }
    if (current) {
      lock.unlock();
      send_piece(writer, current, piece);
      continue;
    }
    if (!files_.empty()) {
      FileItem item = std::move(files_.front());
      files_.pop_front();
      lock.unlock();
      current = open_file(writer, item);
      continue;
    }
    lock.unlock();
    writer.flush();
    lock.lock();
    const auto has_work = [&] { return state_.closed() || !control_.empty() || !files_.empty(); };
    if (!has_work()) {
      all_sent_ = true;
      changed_.notify_all();
    }
    if (!clock.wait_until(changed_, lock, clock.now() + keep_alive_after, has_work)) {
      lock.unlock();
      writer.keep_alive();
      writer.flush();
    }
  }
}

void LinkWriter::send_control(FrameWriter& writer, const ControlItem& item) {
  if (const auto* text = std::get_if<std::string>(&item)) {
    writer.message(*text);
  } else if (std::holds_alternative<KeyMarker>(item)) {
    SecretBytes key;
    {
      std::lock_guard lock(mutex_);
      key = send_key_;
    }
    if (key.empty() || writer.sealed()) {
      // Only start_sealing queues the marker, after storing the key; a second marker would
      // leave the two sides out of step.
      throw WriteFailure("no key to seal with");
    }
    // Set before K can reach the peer, so a B that answers it finds the flag.
    state_.sending_is_sealed();
    writer.key_marker(key);
  } else {
    writer.cancel(std::get<CancelItem>(item).id);
  }
}

std::optional<LinkWriter::OutFile> LinkWriter::open_file(FrameWriter& writer, const FileItem& item) {
  if (state_.canceled(item.id)) {
    state_.post(FileOut{item.id, 0, item.byte_count, FileKind::Canceled});
    return std::nullopt;
  }
  OutFile file{item.id, std::ifstream(item.path, std::ios::binary), item.byte_count, 0, state_.clock().now()};
  if (file.in && item.start_offset != 0) file.in.seekg(static_cast<std::streamoff>(item.start_offset));
  if (!file.in) {
    writer.cancel(item.id);
    state_.post(FileOut{item.id, 0, item.byte_count, FileKind::Failed});
    return std::nullopt;
  }
  writer.begin(item.id, item.byte_count);
  return file;
}

void LinkWriter::send_piece(FrameWriter& writer, std::optional<OutFile>& current, Bytes& piece) {
  OutFile& file = *current;
  if (state_.canceled(file.id)) {
    state_.post(FileOut{file.id, file.sent, file.byte_count, FileKind::Canceled});
    current.reset();
    return;
  }
  file.in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
  const auto got = static_cast<std::size_t>(file.in.gcount());
  if (file.in.bad()) {
    writer.cancel(file.id);
    state_.post(FileOut{file.id, file.sent, file.byte_count,
                        state_.canceled(file.id) ? FileKind::Canceled : FileKind::Failed});
    current.reset();
    return;
  }
  if (got > 0) {
    writer.data(file.id, std::span(piece.data(), got));
    bytes_sent_ += got;
    file.sent += got;
    const auto now = state_.clock().now();
    if (now - file.last_report > progress_every) {
      file.last_report = now;
      state_.post(FileOut{file.id, file.sent, file.byte_count, FileKind::Progress});
    }
    return;
  }
  writer.end(file.id);
  writer.flush();
  state_.post(FileOut{file.id, file.sent, file.byte_count, FileKind::Done});
  current.reset();
}

}  // namespace quillimar::link
