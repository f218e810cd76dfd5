/*
 * Runs one connection with two detached threads that share a WireLink. Public calls put messages,
 * cancels, the key marker and files into queues, which the writer thread turns into frames. The
 * reader thread takes frames apart, writes arriving files to part files and hands reports to the
 * sink. Files are taken in only once both directions are sealed, so start_sealing has to come
 * before them. Either thread or a caller can close the link, and the last thread to end closes the
 * transport.
 */
#include "core/link/link.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <variant>

#include "core/link/message.h"
#include "core/link/part_file.h"
#include "core/link/report_budget.h"
#include "core/os/thread_name.h"
#include "core/text/utf8.h"

namespace quillimar::link {

CloseTexts CloseTexts::english() {
  CloseTexts texts;
  // The singular is for exactly 1: "1 second", but "0 seconds" and "30 seconds".
  texts.silent = [](int seconds) {
    return "Nothing arrived for " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  };
  texts.closed = [] { return std::string("The other side closed the connection"); };
  texts.broke_receiving = [](std::string_view e) {
    return "The connection broke while receiving (" + std::string(e) + ")";
  };
  texts.broke_sending = [](std::string_view e) {
    return "The connection broke while sending (" + std::string(e) + ")";
  };
  return texts;
}

// Link 3 and file 7 give "in-3-7.part". The link number keeps links apart that share a folder and
// use the same file ids.
std::string part_file_name(std::uint32_t link, FileId id) {
  return "in-" + std::to_string(link) + "-" + std::to_string(id) + ".part";
}

namespace {

// The mutex keeps shutdown and close from overlapping. receive and send_all stay outside it
// because they can block, and shutdown has to get through to end them.
class SocketTransport final : public ClosableTransport {
 public:
  explicit SocketTransport(os::Socket socket) : socket_(std::move(socket)) {}
  os::IoResult receive(std::span<std::uint8_t> into) override { return socket_.receive(into); }
  os::IoResult send_all(ByteView bytes) override { return socket_.send_all(bytes); }
  void shutdown() override {
    std::lock_guard lock(mutex_);
    socket_.shutdown_both();
  }
  void close() override {
    std::lock_guard lock(mutex_);
    socket_.close();
  }

 private:
  std::mutex mutex_;
  os::Socket socket_;
};

// Holds no key: its place in the queue says when sealing starts, and the writer fetches the key
// from send_key_ when it gets there.
struct KeyMarker {};
struct CancelItem {
  FileId id;
};
using ControlItem = std::variant<std::string, KeyMarker, CancelItem>;

// The fixed overhead makes items without text count towards the queue limit too. The same sum is
// added on queueing and subtracted on taking out, so it must not depend on anything that changes
// between.
std::size_t queued_size(const ControlItem& item) {
  const auto* text = std::get_if<std::string>(&item);
  return queued_item_overhead + (text != nullptr ? text->size() : 0);
}

// byte_count goes into the begin frame and the reports. Sending itself runs from start_offset to
// the end of the file.
struct FileItem {
  FileId id;
  std::filesystem::path path;
  std::uint64_t byte_count;
  std::uint64_t start_offset;
};

// A file arriving.
struct IncomingFile {
  PartFile out;
  std::filesystem::path path;
  std::uint64_t received = 0;
  std::uint64_t byte_count = 0;
  std::optional<std::uint64_t> accepted_size;  // only_accepted_files: exactly this many bytes
  Instant last_report;
};

// Each thread holds a shared_ptr to the link, so the object lives until both have ended, even if
// the caller lets go of it. Dropping the pointer therefore doesn't close the connection.
class WireLink final : public Link, public std::enable_shared_from_this<WireLink> {
 public:
  // options.clock must be set and must outlive both threads, since only a reference to it is kept.
  WireLink(std::unique_ptr<ClosableTransport> transport, std::uint32_t number,
           std::filesystem::path incoming, ReportSink sink, LinkOptions options)
      : transport_(std::move(transport)),
        number_(number),
        incoming_(std::move(incoming)),
        sink_(std::move(sink)),
        clock_(*options.clock),
        texts_(std::move(options.texts)),
        only_accepted_files_(options.only_accepted_files) {}

  std::string start() {
    auto self = shared_from_this();
    // Set before either thread runs: a writer that fails at once then counts down to 1 and doesn't
    // take itself for the last.
    threads_ = 2;
    try {
      std::thread([self] { self->run_writer(); }).detach();
    } catch (const std::system_error& e) {
      threads_ = 0;
      all_stopped_ = true;
      closed_ = true;
      transport_->shutdown();
      return e.what();
    }
    try {
      std::thread([self] { self->run_reader(); }).detach();
    } catch (const std::system_error& e) {
      // The writer sees the close and ends on its own.
      {
        std::lock_guard lock(stop_mutex_);
        // Counted down before the writer is woken. Otherwise the writer could end with the count
        // at 1, and nobody would close the transport.
        --threads_;
      }
      // Set directly instead of through close_link, so no Closed report is posted; the caller
      // learns of the failure from the returned text.
      closed_ = true;
      transport_->shutdown();
      wake_all();
      return e.what();
    }
    return {};
  }

  std::uint32_t number() const override { return number_; }

  void send_message(std::string text) override { push_control(std::move(text)); }

  void send_file(FileId id, std::filesystem::path path, std::uint64_t byte_count,
                 std::uint64_t start_offset) override {
    {
      std::lock_guard lock(queue_mutex_);
      files_.push_back(FileItem{id, std::move(path), byte_count, start_offset});
      // Cleared under the same lock as the push, so wait_until_sent can't see the new file
      // together with an old true.
      all_sent_ = false;
    }
    queue_changed_.notify_all();
  }

  void cancel_file(FileId id) override {
    // Marked before the accepted lock is taken and the wake is sent, so a reader waiting in
    // accepted_size either finds the mark or is woken to look again. The mark stops a file in
    // either direction.
    add_canceled(id);
    {
      std::lock_guard lock(accepted_mutex_);
      accepted_.erase(id);
    }
    accepted_changed_.notify_all();
    push_control(CancelItem{id});
  }

  // The answer may come before the file's begin frame: it stays in the map until accepted_size
  // takes it out. A second answer for the same id replaces the size.
  void accept_file(FileId id, std::uint64_t size) override {
    {
      std::lock_guard lock(accepted_mutex_);
      accepted_[id] = size;
    }
    accepted_changed_.notify_all();
  }

  void start_sealing(SecretBytes send_key, SecretBytes receive_key) override {
    {
      std::lock_guard lock(key_mutex_);
      send_key_ = std::move(send_key);
      receive_key_ = std::move(receive_key);
    }
    key_arrived_.notify_all();
    // Queued after the keys are stored, because the writer may reach the marker at once. Messages
    // queued earlier go out ahead of it.
    push_control(KeyMarker{});
  }

  // The first caller wins, and later ones return without a second Closed report. shutdown frees
  // threads blocked in the transport and wake_all those waiting on a condition. Call it without
  // holding the queue, key or accepted mutex, since wake_all locks each of them.
  void close_link(std::string reason) override {
    if (closed_.exchange(true)) return;
    transport_->shutdown();
    wake_all();
    post(Closed{std::move(reason)});
  }

  bool closed() const override { return closed_; }
  bool receiving_sealed() const override { return receiving_sealed_; }
  bool sending_sealed() const override { return sending_sealed_; }
  std::uint64_t file_bytes_sent() const override { return bytes_sent_; }
  std::uint64_t file_bytes_received() const override { return bytes_received_; }

  bool wait_until_stopped(std::chrono::milliseconds limit) override {
    std::unique_lock lock(stop_mutex_);
    return stopped_.wait_for(lock, limit, [&] { return all_stopped_; });
  }

  // A closed link gives false even if everything had been written before, and so does reaching the
  // limit.
  bool wait_until_sent(std::chrono::milliseconds limit) override {
    std::unique_lock lock(queue_mutex_);
    queue_changed_.wait_for(lock, limit, [&] { return closed_ || all_sent_; });
    return all_sent_ && !closed_;
  }

 private:
  // take can wait and the sink is outside code, so callers hold none of the link's mutexes here.
  // The hold travels with the message.
  void post(LinkReport report) {
    if (!sink_) return;
    ReportHold hold;
    // What the reader read waits for the engine to catch up; a closing link holds nobody back.
    if (const std::size_t size = read_report_size(report); size > 0) hold = budget_->take(size);
    sink_(LinkMessage{number_, std::move(report), std::move(hold)});
  }

  // Reports on outgoing files and the Closed report count as 0, so the writer isn't slowed by a
  // busy engine.
  static std::size_t read_report_size(const LinkReport& report) {
    if (const auto* in = std::get_if<MessageIn>(&report)) return report_overhead + in->text.size();
    if (const auto* file = std::get_if<FileIn>(&report)) return report_overhead + file->path.native().size();
    return 0;
  }

  // closed_ must be set first. Taking and releasing each mutex makes sure that a waiter which
  // tested its condition just before is asleep by the time of the notify; without this it could
  // miss the wake.
  void wake_all() {
    { std::lock_guard lock(queue_mutex_); }
    queue_changed_.notify_all();
    { std::lock_guard lock(key_mutex_); }
    key_arrived_.notify_all();
    { std::lock_guard lock(accepted_mutex_); }
    accepted_changed_.notify_all();
    budget_->close();
  }

  void push_control(ControlItem item) {
    bool full = false;
    {
      std::lock_guard lock(queue_mutex_);
      // Measured before the move below, which leaves the text in an unspecified state. An item
      // that brings the total exactly to the limit still fits.
      const std::size_t size = queued_size(item);
      full = control_bytes_ + size > max_queued_control_bytes;
      if (!full) {
        control_bytes_ += size;
        control_.push_back(std::move(item));
        all_sent_ = false;
      }
    }
    if (full) {
      // Done after the queue lock is released, as wake_all takes that lock again. The item that
      // didn't fit is dropped.
      close_link(texts_.broke_sending("the other side stopped reading"));
      return;
    }
    queue_changed_.notify_all();
  }

  // The set answers lookups and the deque remembers the order, so the oldest id is forgotten at
  // the limit: with room for 3, adding 1, 2, 3, 4 leaves 2, 3, 4. A repeated id changes neither,
  // which keeps the two in step.
  void add_canceled(FileId id) {
    std::lock_guard lock(canceled_mutex_);
    if (!canceled_.insert(id).second) return;
    canceled_order_.push_back(id);
    if (canceled_order_.size() > max_canceled_ids) {
      canceled_.erase(canceled_order_.front());
      canceled_order_.pop_front();
    }
  }

  // Also called with accepted_mutex_ held, from the wait in accepted_size. Code that holds
  // canceled_mutex_ must therefore not take accepted_mutex_, or the two could deadlock.
  bool is_canceled(FileId id) {
    std::lock_guard lock(canceled_mutex_);
    return canceled_.contains(id);
  }

  void thread_ended() {
    bool last = false;
    {
      std::lock_guard lock(stop_mutex_);
      last = --threads_ == 0;
    }
    if (!last) return;
    // Neither thread uses the transport any more. all_stopped_ is set after the close, so a true
    // from wait_until_stopped means that the transport is closed too.
    transport_->close();
    {
      std::lock_guard lock(stop_mutex_);
      all_stopped_ = true;
    }
    stopped_.notify_all();
  }

  // ---- writer ----

  struct OutFile {
    FileId id;
    std::ifstream in;
    std::uint64_t byte_count;
    std::uint64_t sent = 0;
    Instant last_report;
  };

  // Each round does one thing: a control item, else one piece of the current file, else opening
  // the next file. A message or cancel thus waits for at most one piece, however long the file is.
  // The queue lock is released before anything is sent.
  void run_writer() {
    os::set_current_thread_name("link-" + std::to_string(number_) + "-out");
    FrameWriter writer(*transport_);
    std::optional<OutFile> current;
    Bytes piece(max_piece);
    try {
      while (!closed_) {
        std::unique_lock lock(queue_mutex_);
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
        // Flushing can block, so it runs without the lock. Work may be queued meanwhile, which is
        // why has_work is tested again before all_sent_ is set.
        lock.unlock();
        writer.flush();
        lock.lock();
        const auto has_work = [&] { return closed_ || !control_.empty() || !files_.empty(); };
        if (!has_work()) {
          all_sent_ = true;
          queue_changed_.notify_all();
        }
        const bool woke = clock_.wait_until(queue_changed_, lock, clock_.now() + keep_alive_after, has_work);
        // Nothing came up for keep_alive_after, so a frame is sent to show the other side that the
        // link is alive.
        if (!woke) {
          lock.unlock();
          writer.keep_alive();
          writer.flush();
        }
      }
    } catch (const WriteFailure& failure) {
      // If the link is already closed this does nothing, so an error caused by our own shutdown
      // doesn't replace the first reason.
      close_link(texts_.broke_sending(failure.text));
    } catch (const std::exception& failure) {
      close_link(texts_.broke_sending(failure.what()));
    }
    {
      // The keys are not needed any more.
      std::lock_guard lock(key_mutex_);
      send_key_.wipe();
    }
    thread_ended();
  }

  void send_control(FrameWriter& writer, ControlItem& item) {
    if (auto* text = std::get_if<std::string>(&item)) {
      writer.message(*text);
    } else if (std::holds_alternative<KeyMarker>(item)) {
      SecretBytes key;
      {
        std::lock_guard lock(key_mutex_);
        // Copied under the lock and used after it, so a slow send doesn't block start_sealing.
        key = send_key_;
      }
      if (key.empty() || writer.sealed()) {
        // Only start_sealing queues the marker, after storing the key; a second marker would
        // leave the two sides out of step.
        throw WriteFailure("no key to seal with");
      }
      // Set before K can reach the peer, so a B that answers it finds the flag.
      sending_sealed_ = true;
      writer.key_marker(key);
    } else {
      writer.cancel(std::get<CancelItem>(item).id);
    }
  }

  std::optional<OutFile> open_file(FrameWriter& writer, const FileItem& item) {
    if (is_canceled(item.id)) {
      // No cancel frame is written here: cancel_file queued one itself, and a cancel read from the
      // other side needs no answer.
      post(FileOut{item.id, 0, item.byte_count, FileKind::Canceled});
      return std::nullopt;
    }
    OutFile file{item.id, std::ifstream(item.path, std::ios::binary), item.byte_count, 0, clock_.now()};
    if (file.in && item.start_offset != 0) {
      file.in.seekg(static_cast<std::streamoff>(item.start_offset));
    }
    // Tested after the seek, so it catches a file that didn't open as well as a position that
    // couldn't be set.
    if (!file.in) {
      writer.cancel(item.id);
      post(FileOut{item.id, 0, item.byte_count, FileKind::Failed});
      return std::nullopt;
    }
    writer.begin(item.id, item.byte_count);
    return file;
  }

  void send_piece(FrameWriter& writer, std::optional<OutFile>& current, Bytes& piece) {
    OutFile& file = *current;
    if (is_canceled(file.id)) {
      post(FileOut{file.id, file.sent, file.byte_count, FileKind::Canceled});
      current.reset();
      return;
    }
    file.in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    // The last read is usually short and sets the stream's fail bit, so the byte count decides. A
    // file 10 bytes longer than one piece gives a full piece, then 10 bytes, then 0, which ends
    // it.
    const auto got = static_cast<std::size_t>(file.in.gcount());
    if (file.in.bad()) {
      writer.cancel(file.id);
      post(FileOut{file.id, file.sent, file.byte_count,
                   is_canceled(file.id) ? FileKind::Canceled : FileKind::Failed});
      current.reset();
      return;
    }
    if (got > 0) {
      writer.data(file.id, std::span(piece.data(), got));
      bytes_sent_ += got;
      file.sent += got;
      const auto now = clock_.now();
      if (now - file.last_report > progress_every) {
        file.last_report = now;
        post(FileOut{file.id, file.sent, file.byte_count, FileKind::Progress});
      }
      return;
    }
    writer.end(file.id);
    // Flushed before the report, so Done isn't posted while the end frame still sits in the
    // writer.
    writer.flush();
    post(FileOut{file.id, file.sent, file.byte_count, FileKind::Done});
    current.reset();
  }

  // ---- reader ----

  void run_reader() {
    os::set_current_thread_name("link-" + std::to_string(number_) + "-in");
    PlainSource plain(*transport_);
    std::unique_ptr<SealedSource> sealed;
    // Points at the plain source until a key frame comes, then at the sealed one. That one reads
    // through plain, so plain has to outlive it.
    ByteSource* source = &plain;
    std::map<FileId, IncomingFile> incoming;
    std::string text;
    try {
      while (!closed_) {
        const FrameHeader frame = read_frame_header(*source);
        switch (frame.type) {
          case FrameType::message: {
            text.resize(frame.length);
            source->read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
            // Announcements read before the key frame don't count, so a file can't be accepted on
            // the strength of an unsealed message.
            if (only_accepted_files_ && receiving_sealed_) note_announced_file(text);
            post(MessageIn{text::replace_invalid_utf8(text), receiving_sealed_});
            break;
          }
          case FrameType::key: {
            if (receiving_sealed_) throw ReadFailure(FailureKind::failed, "a second key marker");
            SecretBytes key = wait_for_receive_key();
            // Tested before the empty key, because a closing link also ends the wait without one.
            // The break leaves the switch, and the loop then stops.
            if (closed_) break;
            if (key.empty()) throw ReadFailure(FailureKind::failed, "the handshake didn't finish");
            sealed = std::make_unique<SealedSource>(plain, key);
            source = sealed.get();
            receiving_sealed_ = true;
            break;
          }
          case FrameType::keep_alive:
            break;
          case FrameType::begin:
            begin_file(incoming, frame);
            break;
          case FrameType::data: {
            const Pieces piece = source->take(frame.length);
            // Counts what was read, including data for files that are dropped or refused.
            bytes_received_ += frame.length;
            file_data(incoming, frame.id, piece);
            break;
          }
          case FrameType::end:
            end_file(incoming, frame.id);
            break;
          case FrameType::cancel:
            // Marks the id even when no such file is arriving: it may be one we are sending, and
            // send_piece then stops it.
            add_canceled(frame.id);
            if (auto found = incoming.find(frame.id); found != incoming.end()) {
              // Copied before drop, which erases the entry it is made from.
              const FileIn report{frame.id, found->second.received, found->second.byte_count,
                                  FileKind::Canceled, {}};
              drop(incoming, found);
              post(report);
            }
            break;
        }
      }
    } catch (const ReadFailure& failure) {
      switch (failure.kind) {
        case FailureKind::silent:
          close_link(texts_.silent(socket_time_limit_seconds));
          break;
        case FailureKind::ended:
          close_link(texts_.closed());
          break;
        case FailureKind::failed:
          close_link(texts_.broke_receiving(failure.text));
          break;
      }
    } catch (const std::exception& failure) {
      close_link(texts_.broke_receiving(failure.what()));
    }
    // Part files of unfinished files stay; the engine clears the incoming folder.
    incoming.clear();
    sealed.reset();
    {
      std::lock_guard lock(key_mutex_);
      receive_key_.wipe();
    }
    // Comes after incoming is cleared, so no PartFile is left in use when wait_until_stopped
    // returns true.
    thread_ended();
  }

  // Returns at once if start_sealing has already run. An empty key means that the link closed or
  // key_wait_limit passed.
  SecretBytes wait_for_receive_key() {
    std::unique_lock lock(key_mutex_);
    clock_.wait_until(key_arrived_, lock, clock_.now() + key_wait_limit,
                      [&] { return closed_ || !receive_key_.empty(); });
    return receive_key_;
  }

  void refuse_file(FileId id, std::uint64_t byte_count) {
    // With the id marked, data still on its way is dropped by file_data without another report.
    add_canceled(id);
    push_control(CancelItem{id});
    post(FileIn{id, 0, byte_count, FileKind::Failed, {}});
  }

  // The id of a FILE read here; the engine answers it with accept_file or cancel_file.
  void note_announced_file(std::string_view text) {
    // The prefix test spares other messages a full parse.
    if (!text.starts_with("FILE\x1F")) return;
    const std::optional<Message> file = read_message(text);
    const std::optional<FileId> id = file ? file->signed_field(0) : std::nullopt;
    if (!id) return;
    announced_.push_back(*id);
    // The oldest announcement goes when there are too many, and a begin for it is then ignored.
    if (announced_.size() > max_open_incoming_files) announced_.pop_front();
  }

  // The size the engine accepted for a file that begins; nothing when it is not to be taken.
  std::optional<std::uint64_t> accepted_size(FileId id) {
    const auto announced = std::find(announced_.begin(), announced_.end(), id);
    if (announced == announced_.end()) return std::nullopt;
    // An announcement is good for one begin; sending the same id again takes a new FILE message.
    announced_.erase(announced);
    std::unique_lock lock(accepted_mutex_);
    // Holds up the reader, and so all incoming frames, until the engine answers, the file is
    // canceled, the link closes or the time runs out.
    clock_.wait_until(accepted_changed_, lock, clock_.now() + key_wait_limit,
                      [&] { return closed_ || accepted_.contains(id) || is_canceled(id); });
    const auto found = accepted_.find(id);
    if (found == accepted_.end()) return std::nullopt;
    const std::uint64_t size = found->second;
    accepted_.erase(found);
    return size;
  }

  void begin_file(std::map<FileId, IncomingFile>& incoming, const FrameHeader& frame) {
    // A size with the top bit set would be negative as a signed number, so it is taken as 0. The
    // reports then show 0, and the file itself is still received.
    const std::uint64_t byte_count =
        (frame.byte_count >> 63) != 0 ? 0 : frame.byte_count;
    if (!receiving_sealed_ || !sending_sealed_ || is_canceled(frame.id)) return;
    // A second begin for an open id starts over: the earlier part file is deleted first.
    if (auto found = incoming.find(frame.id); found != incoming.end()) drop(incoming, found);
    std::optional<std::uint64_t> accepted;
    if (only_accepted_files_) {
      accepted = accepted_size(frame.id);
      // Data for a file nobody accepted is read and dropped; nothing touches the disk.
      if (!accepted) return;
    }
    if (incoming.size() >= max_open_incoming_files) {
      refuse_file(frame.id, byte_count);
      return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(incoming_, ignored);
    const std::filesystem::path path = incoming_ / part_file_name(number_, frame.id);
    IncomingFile file{PartFile(path), path, 0, byte_count, accepted, clock_.now()};
    // Also covers a folder that couldn't be created above, where the error is ignored.
    if (!file.out.valid()) {
      refuse_file(frame.id, byte_count);
      return;
    }
    incoming.emplace(frame.id, std::move(file));
  }

  // Data for an unknown id is ignored, which is how the rest of a refused file passes by. Cancels
  // can come from another thread at any moment, so the mark is tested for each piece.
  void file_data(std::map<FileId, IncomingFile>& incoming, FileId id, const Pieces& piece) {
    auto found = incoming.find(id);
    if (is_canceled(id)) {
      if (found != incoming.end()) drop(incoming, found);
      return;
    }
    if (found == incoming.end()) return;
    IncomingFile& file = found->second;
    // More than was accepted is not written.
    const std::uint64_t size = piece[0].size() + piece[1].size();
    // received stays at or below the accepted size, so the subtraction can't wrap. With 100
    // accepted and 90 received, 10 more bytes pass and 11 fail.
    const bool too_long = file.accepted_size && size > *file.accepted_size - file.received;
    if (too_long || !file.out.write(piece)) {
      fail_incoming(incoming, found);
      return;
    }
    file.received += size;
    const auto now = clock_.now();
    if (now - file.last_report > progress_every) {
      file.last_report = now;
      post(FileIn{id, file.received, file.byte_count, FileKind::Progress, {}});
    }
  }

  void end_file(std::map<FileId, IncomingFile>& incoming, FileId id) {
    auto found = incoming.find(id);
    if (is_canceled(id)) {
      if (found != incoming.end()) drop(incoming, found);
      return;
    }
    if (found == incoming.end()) return;
    // Too few bytes fail as well: 90 of 100 accepted is not a finished file. Without an accepted
    // size the length isn't compared.
    if (found->second.accepted_size && found->second.received != *found->second.accepted_size) {
      fail_incoming(incoming, found);
      return;
    }
    IncomingFile file = std::move(found->second);
    incoming.erase(found);
    if (!file.out.finish()) {
      std::error_code ignored;
      std::filesystem::remove(file.path, ignored);
      post(FileIn{id, file.received, file.byte_count, FileKind::Failed, {}});
      return;
    }
    // The one FileIn report that carries a path. The part file stays on disk for whoever receives
    // the report.
    post(FileIn{id, file.received, file.byte_count, FileKind::Done, file.path});
  }

  // The file is deleted, the phone gets X and the engine a failure.
  void fail_incoming(std::map<FileId, IncomingFile>& incoming, std::map<FileId, IncomingFile>::iterator found) {
    // The id and the report are copied first, because drop makes found invalid.
    const FileId id = found->first;
    const FileIn report{id, found->second.received, found->second.byte_count, FileKind::Failed, {}};
    drop(incoming, found);
    add_canceled(id);
    push_control(CancelItem{id});
    post(report);
  }

  static void drop(std::map<FileId, IncomingFile>& incoming,
                   std::map<FileId, IncomingFile>::iterator found) {
    const std::filesystem::path path = found->second.path;
    // The entry goes first, and its PartFile with it, since some systems refuse to delete a file
    // that is still open. The path is copied beforehand for the same reason.
    incoming.erase(found);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }

  std::unique_ptr<ClosableTransport> transport_;
  const std::uint32_t number_;
  const std::filesystem::path incoming_;
  const ReportSink sink_;
  Clock& clock_;
  const CloseTexts texts_;
  const bool only_accepted_files_;
  std::deque<FileId> announced_;  // reader only

  const std::shared_ptr<ReportBudget> budget_ = std::make_shared<ReportBudget>();

  std::mutex accepted_mutex_;
  std::condition_variable accepted_changed_;
  std::map<FileId, std::uint64_t> accepted_;

  // Guards the two queues, control_bytes_ and all_sent_. The writer and wait_until_sent wait on
  // the same condition, so notify_all is needed: notify_one could wake the wrong one.
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<ControlItem> control_;
  std::size_t control_bytes_ = 0;
  std::deque<FileItem> files_;
  bool all_sent_ = false;  // the writer is idle with everything queued written

  std::mutex canceled_mutex_;
  std::unordered_set<FileId> canceled_;
  std::deque<FileId> canceled_order_;

  std::mutex key_mutex_;
  std::condition_variable key_arrived_;
  SecretBytes send_key_;
  SecretBytes receive_key_;

  // Goes from false to true once and stays there, which lets the loops and waits read it without a
  // lock.
  std::atomic<bool> closed_{false};
  std::atomic<bool> receiving_sealed_{false};
  std::atomic<bool> sending_sealed_{false};
  std::atomic<std::uint64_t> bytes_sent_{0};
  std::atomic<std::uint64_t> bytes_received_{0};

  std::mutex stop_mutex_;
  std::condition_variable stopped_;
  int threads_ = 0;
  bool all_stopped_ = false;
};

}  // namespace

StartResult start_link(std::unique_ptr<ClosableTransport> transport, std::uint32_t number,
                       std::filesystem::path incoming_folder, ReportSink sink, LinkOptions options) {
  auto link = std::make_shared<WireLink>(std::move(transport), number, std::move(incoming_folder),
                                         std::move(sink), std::move(options));
  StartResult result;
  result.error = link->start();
  // The link is handed out only if both threads started; otherwise the result carries the error
  // text and no link.
  if (result.error.empty()) result.link = std::move(link);
  return result;
}

StartResult start_link(os::Socket socket, std::uint32_t number, std::filesystem::path incoming_folder,
                       ReportSink sink, LinkOptions options) {
  if (!socket.valid()) return {nullptr, "no socket"};
  // The time limits make a silent or stuck connection end as an error instead of blocking a thread
  // forever. They are set before the threads start using the socket.
  if (!socket.set_no_delay(true) || !socket.set_time_limits(socket_time_limit, socket_time_limit)) {
    return {nullptr, os::last_socket_error_text()};
  }
  // The system's own socket buffer sizing is left alone: fixing the sizes turns off the
  // automatic growth that keeps a fast link busy.
  return start_link(std::make_unique<SocketTransport>(std::move(socket)), number,
                    std::move(incoming_folder), std::move(sink), std::move(options));
}

}  // namespace quillimar::link
