#include "core/link/link.h"

#include <atomic>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/link/link_reader.h"
#include "core/link/link_state.h"
#include "core/link/link_writer.h"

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

// The engine's side of a link: its calls go to the half they concern; it starts both threads
// and knows when both have ended.
class WireLink final : public Link, public std::enable_shared_from_this<WireLink> {
 public:
  WireLink(std::unique_ptr<ClosableTransport> transport, std::uint32_t number, std::filesystem::path incoming,
           ReportSink sink, LinkOptions options)
      : transport_(std::move(transport)),
        state_(*transport_, number, std::move(sink), *options.clock, std::move(options.texts)),
        writer_(*transport_, state_),
        reader_(*transport_, state_,
                ReaderOptions{std::move(incoming), options.only_accepted_files,
                              [this](FileId id) { writer_.cancel(id); }}) {}

  std::string start() {
    auto self = shared_from_this();
    running_ = 2;
    try {
      std::thread([self] {
        self->writer_.run();
        self->thread_ended();
      }).detach();
    } catch (const std::system_error& e) {
      state_.shut_down();
      stopped_.set_value();
      return e.what();
    }
    try {
      std::thread([self] {
        self->reader_.run();
        self->thread_ended();
      }).detach();
    } catch (const std::system_error& e) {
      // The writer sees the close and ends on its own.
      state_.shut_down();
      thread_ended();
      return e.what();
    }
    return {};
  }

  std::uint32_t number() const override { return state_.number(); }
  void send_message(std::string text) override { writer_.message(std::move(text)); }
  void send_file(FileId id, std::filesystem::path path, std::uint64_t byte_count,
                 std::uint64_t start_offset) override {
    writer_.file(id, std::move(path), byte_count, start_offset);
  }
  void cancel_file(FileId id) override {
    state_.cancel(id);
    reader_.canceled(id);
    writer_.cancel(id);
  }
  void accept_file(FileId id, std::uint64_t size) override { reader_.accept_file(id, size); }
  void start_sealing(SecretBytes send_key, SecretBytes receive_key) override {
    reader_.start_sealing(std::move(receive_key));
    writer_.start_sealing(std::move(send_key));
  }
  void close_link(std::string reason) override { state_.close(std::move(reason)); }

  bool closed() const override { return state_.closed(); }
  bool receiving_sealed() const override { return reader_.sealed(); }
  bool sending_sealed() const override { return state_.sending_sealed(); }
  std::uint64_t file_bytes_sent() const override { return writer_.bytes_sent(); }
  std::uint64_t file_bytes_received() const override { return reader_.bytes_received(); }

  bool wait_until_stopped(std::chrono::milliseconds limit) override {
    return all_stopped_.wait_for(limit) == std::future_status::ready;
  }
  bool wait_until_sent(std::chrono::milliseconds limit) override { return writer_.wait_until_sent(limit); }

 private:
  void thread_ended() {
    if (running_.fetch_sub(1) != 1) return;
    transport_->close();
    stopped_.set_value();
  }

  std::unique_ptr<ClosableTransport> transport_;
  LinkState state_;
  LinkWriter writer_;
  LinkReader reader_;
  std::atomic<int> running_{0};
  std::promise<void> stopped_;
  const std::shared_future<void> all_stopped_ = stopped_.get_future().share();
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
  if (!socket.set_no_delay(true) || !socket.set_time_limits(socket_time_limit, socket_time_limit)) {
    return {nullptr, os::last_socket_error_text()};
  }
  // The system's own socket buffer sizing is left alone: fixing the sizes turns off the
  // automatic growth that keeps a fast link busy.
  return start_link(std::make_unique<SocketTransport>(std::move(socket)), number, std::move(incoming_folder),
                    std::move(sink), std::move(options));
}

}  // namespace quillimar::link
