#pragma once
// The receiving half of a link: the thread "link-{n}-in" that reads frames, opens sealed
// records once the peer's key marker is in, writes arriving files to part files and reports
// what came to the engine.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/bytes.h"
#include "core/link/link_state.h"
#include "core/link/part_file.h"
#include "core/link/wire.h"

namespace quillimar::link {

struct ReaderOptions {
  std::filesystem::path incoming_folder;
  // Writes a file only once accept_file named it, and no more or fewer bytes than accepted.
  bool only_accepted_files = false;
  // Tells the peer with X that a file it sends is not taken.
  std::function<void(FileId)> send_cancel;
};

class LinkReader {
 public:
  LinkReader(Transport& transport, LinkState& state, ReaderOptions options);

  // Wakes a reader that waits for its key after the peer's marker.
  void start_sealing(SecretBytes receive_key);
  void accept_file(FileId id, std::uint64_t size);
  // Forgets an accepted size and wakes a reader that waits for the answer about this id.
  void canceled(FileId id);

  bool sealed() const { return sealed_; }
  std::uint64_t bytes_received() const { return bytes_received_; }

  // The thread's work; returns when the link closes, closing it with the failure's reason.
  void run();

 private:
  // A file arriving.
  struct IncomingFile {
    PartFile out;
    std::filesystem::path path;
    std::uint64_t received = 0;
    std::uint64_t byte_count = 0;
    std::optional<std::uint64_t> accepted_size;  // only_accepted_files: exactly this many bytes
    Instant last_report;
  };
  using Incoming = std::map<FileId, IncomingFile>;

  void wake();
  void read_all(PlainSource& plain);
  void close_for(const ReadFailure& failure);
  SecretBytes wait_for_key();
  void note_announced_file(std::string_view text);
  std::optional<std::uint64_t> accepted_size(FileId id);
  void begin_file(const FrameHeader& frame);
  void file_data(FileId id, const Pieces& piece);
  void end_file(FileId id);
  void peer_canceled(FileId id);
  void refuse_file(FileId id, std::uint64_t byte_count);
  void fail_incoming(Incoming::iterator found);
  void drop(Incoming::iterator found);

  Transport& transport_;
  LinkState& state_;
  const ReaderOptions options_;
  std::atomic<bool> sealed_{false};
  std::atomic<std::uint64_t> bytes_received_{0};
  Incoming incoming_;             // reader thread only
  std::deque<FileId> announced_;  // reader thread only

  // What the engine hands over: the key, and its answers about announced files.
  std::mutex mutex_;
  std::condition_variable answered_;
  SecretBytes receive_key_;
  std::map<FileId, std::uint64_t> accepted_;
};

}  // namespace quillimar::link
