#pragma once
// The sending half of a link: the queues the engine and the reader fill, and the thread
// "link-{n}-out" that writes them (messages first, between pieces of a file too), seals them
// once the key marker is out, and keeps an idle link alive.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "core/bytes.h"
#include "core/link/link_state.h"
#include "core/link/wire.h"

namespace quillimar::link {

class LinkWriter {
 public:
  LinkWriter(Transport& transport, LinkState& state);

  void message(std::string text);
  void file(FileId id, std::filesystem::path path, std::uint64_t byte_count, std::uint64_t start_offset);
  // Sends X for the id; what stops a file is the id in the state's canceled set.
  void cancel(FileId id);
  // Stores the key, then queues the marker that switches to sealing with it.
  void start_sealing(SecretBytes send_key);

  std::uint64_t bytes_sent() const { return bytes_sent_; }
  // True once everything queued so far is handed to the transport, false when the link closed
  // first or the wait ran out.
  bool wait_until_sent(std::chrono::milliseconds limit);

  // The thread's work; returns when the link closes, closing it on a write failure.
  void run();

 private:
  struct KeyMarker {};
  struct CancelItem {
    FileId id;
  };
  using ControlItem = std::variant<std::string, KeyMarker, CancelItem>;
  struct FileItem {
    FileId id;
    std::filesystem::path path;
    std::uint64_t byte_count;
    std::uint64_t start_offset;
  };
  struct OutFile {
    FileId id;
    std::ifstream in;
    std::uint64_t byte_count;
    std::uint64_t sent = 0;
    Instant last_report;
  };

  static std::size_t queued_size(const ControlItem& item);
  void push_control(ControlItem item);
  void wake();
  void write_all(FrameWriter& writer);
  void send_control(FrameWriter& writer, const ControlItem& item);
  std::optional<OutFile> open_file(FrameWriter& writer, const FileItem& item);
  void send_piece(FrameWriter& writer, std::optional<OutFile>& current, Bytes& piece);

  Transport& transport_;
  LinkState& state_;
  std::atomic<std::uint64_t> bytes_sent_{0};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ControlItem> control_;
  std::size_t control_bytes_ = 0;
  std::deque<FileItem> files_;
  SecretBytes send_key_;
  bool all_sent_ = false;  // idle with everything queued written
};

}  // namespace quillimar::link
