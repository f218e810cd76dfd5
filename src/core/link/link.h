#pragma once
// A link: one TCP connection to the phone with a writer thread ("link-{n}-out") and a reader
// thread ("link-{n}-in"). The engine queues work, hands over keys and reads reports.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/link/reports.h"
#include "core/link/wire.h"
#include "core/os/socket.h"

namespace quillimar::link {

inline constexpr std::chrono::milliseconds socket_time_limit{20'000};
inline constexpr int socket_time_limit_seconds = 20;
inline constexpr std::chrono::milliseconds keep_alive_after{4'000};
inline constexpr std::chrono::milliseconds key_wait_limit{15'000};
inline constexpr std::chrono::milliseconds progress_every{150};
// A peer cannot make a link hold more than this many part files open at once.
inline constexpr std::size_t max_open_incoming_files = 16;
// The canceled set keeps at most this many ids (the oldest are forgotten first).
inline constexpr std::size_t max_canceled_ids = 65'536;
// What may wait to be sent, counted with a share for each item's keeping; past it the phone is
// not reading and the link closes. Room for a batch's own records, which are queued at once
// (its texts, up to about 200,000 empty folders).
inline constexpr std::size_t max_queued_control_bytes = 32 * 1024 * 1024;
inline constexpr std::size_t queued_item_overhead = 64;

// The sentences a link closes with when the connection fails; the engine passes the
// catalogue's texts in the current language.
struct CloseTexts {
  std::function<std::string(int seconds)> silent;
  std::function<std::string()> closed;
  std::function<std::string(std::string_view error)> broke_receiving;
  std::function<std::string(std::string_view error)> broke_sending;

  static CloseTexts english();
};

struct LinkOptions {
  Clock* clock = &system_clock();
  CloseTexts texts = CloseTexts::english();
  // The reader writes a file only once accept_file named it, and no more or fewer bytes
  // than accepted; without it every file that begins is taken.
  bool only_accepted_files = false;
};

class Link {
 public:
  virtual ~Link() = default;

  virtual std::uint32_t number() const = 0;
  virtual void send_message(std::string text) = 0;
  virtual void send_file(FileId id, std::filesystem::path path, std::uint64_t byte_count,
                         std::uint64_t start_offset) = 0;
  virtual void cancel_file(FileId id) = 0;
  // The file announced under this id may be written, exactly `size` bytes of it. The reader
  // waits for this answer (or a cancel_file) before it takes a file it saw announced.
  virtual void accept_file(FileId /*id*/, std::uint64_t /*size*/) {}
  // Stores both keys, wakes a reader that waits for its key, then queues the key marker.
  virtual void start_sealing(SecretBytes send_key, SecretBytes receive_key) = 0;
  // The first call reports Closed with its reason; later calls do nothing.
  virtual void close_link(std::string reason) = 0;

  virtual bool closed() const = 0;
  virtual bool receiving_sealed() const = 0;
  virtual bool sending_sealed() const = 0;
  virtual std::uint64_t file_bytes_sent() const = 0;
  virtual std::uint64_t file_bytes_received() const = 0;

  // True once both threads have ended (after a close), false when the wait ran out.
  virtual bool wait_until_stopped(std::chrono::milliseconds limit) = 0;
  // True once the writer has handed everything queued so far to the connection, false when
  // the link closed first or the wait ran out.
  virtual bool wait_until_sent(std::chrono::milliseconds limit) = 0;
};

struct StartResult {
  std::shared_ptr<Link> link;
  std::string error;
};

// Sets no-delay, the 20 s time limits and the buffer sizes on the socket and starts the
// two threads. Reports go to sink, tagged with the link number.
StartResult start_link(os::Socket socket, std::uint32_t number, std::filesystem::path incoming_folder,
                       ReportSink sink, LinkOptions options = {});

// The same over any transport. shutdown is called once when the link closes.
class ClosableTransport : public Transport {
 public:
  // Ends both directions: blocked receive and send calls return.
  virtual void shutdown() = 0;
  // Called once both threads have ended.
  virtual void close() {}
};
StartResult start_link(std::unique_ptr<ClosableTransport> transport, std::uint32_t number,
                       std::filesystem::path incoming_folder, ReportSink sink, LinkOptions options = {});

// Name of the file a link writes while a file arrives: "in-{link}-{id}.part".
std::string part_file_name(std::uint32_t link, FileId id);

}  // namespace quillimar::link
