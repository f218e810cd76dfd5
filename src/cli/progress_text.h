#pragma once
// How a running batch reads on the console: fed the engine's snapshots and files with the
// instants they came, it gives the text to write. Knows no terminal; only whether there is one.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/types.h"

namespace quillimar::cli {

using ProgressClock = std::chrono::steady_clock;

// "12.3 MB/s", or "40 KB/s" below 0.1 MB/s.
std::string speed_text(double mb_per_s);
// "0:42", "1:02:03".
std::string duration_text(std::chrono::seconds duration);
// The updating line: file, counts, bytes, percent, speed and time left when known.
std::string live_line(const engine::TransferStatus& transfer, double mb_per_s);

class BatchProgress {
 public:
  explicit BatchProgress(bool terminal) : terminal_(terminal) {}

  // Each gives what to write on standard error ("" for nothing).
  std::string on_status(const std::optional<engine::TransferStatus>& transfer, ProgressClock::time_point at);
  std::string on_file_done(const engine::event::FileDone& file, ProgressClock::time_point at);
  // Ends an updating line, so that other output starts on a line of its own.
  std::string break_line();

  // Batches that ended with files not sent or not saved.
  unsigned short_batches() const { return short_batches_; }

 private:
  struct Batch {
    explicit Batch(engine::Direction way) : direction(way) {}
    engine::Direction direction;
    std::uint32_t files = 0;
    std::uint32_t done = 0;
    std::uint64_t bytes = 0;
    std::optional<ProgressClock::time_point> moving_since;  // the first progress after any question
    ProgressClock::time_point last_file_at;
  };
  std::string finish_batch();
  std::string live(const engine::TransferStatus& transfer, ProgressClock::time_point at);

  bool terminal_;
  std::optional<Batch> batch_;
  std::size_t live_width_ = 0;  // characters of the updating line on screen, 0 for none
  unsigned short_batches_ = 0;
};

}  // namespace quillimar::cli
