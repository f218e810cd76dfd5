/*
 * Turns transfer statuses and finished files into console text. on_status opens a batch with the
 * first transfer it sees and ends it when the transfer is gone or its direction changes;
 * on_file_done adds each file's count and size. With terminal_ set the text is one live line that
 * rewrites itself, otherwise a line per file, and finish_batch adds a summary in both cases.
 * Nothing is printed here: the strings are returned, and they may be empty.
 */
#include "cli/progress_text.h"

#include <cstdio>

#include "core/i18n/i18n.h"
#include "core/text/shown.h"
#include "core/text/utf8.h"

namespace quillimar::cli {

namespace {

using engine::Direction;

// Shorter spans measure the bookkeeping, not the link.
constexpr auto shortest_measured = std::chrono::milliseconds(20);
// The engine's own speed needs this much of a window; before that the console averages.
constexpr auto shortest_average = std::chrono::milliseconds(300);
constexpr std::size_t longest_name = 40;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "…" is one character
// although it takes three bytes.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

double seconds(ProgressClock::duration span) { return std::chrono::duration<double>(span).count(); }

std::string files_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

std::string name_or_placeholder(const std::string& name) {
  return name.empty() ? std::string("(unnamed file)") : std::string(text::first_characters(text::shown_line(name), longest_name));
}

// 0.254 s gives "0.25 s" and 12.34 s gives "12.3 s"; from a minute on the fraction is dropped, so
// 75.9 s gives "1:15".
std::string span_text(ProgressClock::duration span) {
  const double s = seconds(span);
  if (s >= 60) return duration_text(std::chrono::seconds(static_cast<std::int64_t>(s)));
  char text[32];
  std::snprintf(text, sizeof text, s < 1 ? "%.2f s" : "%.1f s", s);
  return text;
}

}  // namespace

// A megabyte is 1e6 bytes here. Below 0.1 MB/s the speed is written as a size, so 0.05 is shown as
// 50000 bytes "/s".
std::string speed_text(double mb_per_s) {
  if (mb_per_s >= 0.1) return i18n::format_speed(mb_per_s * 1e6);
  return i18n::format_size(static_cast<std::uint64_t>(mb_per_s * 1e6)) + "/s";
}

// 65 seconds give "1:05" and 3725 give "1:02:05"; a negative duration counts as 0.
std::string duration_text(std::chrono::seconds duration) {
  const auto total = duration.count() < 0 ? 0 : duration.count();
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                  static_cast<long long>(total % 60));
  }
  return text;
}

std::string live_line(const engine::TransferStatus& t, double mb_per_s) {
  // A note takes the place of the whole line, figures included.
  if (t.note) return *t.note;
  const bool sending = t.direction == Direction::sending;
  std::string line = sending ? "Sending " : "Receiving ";
  if (!t.item_name.empty()) {
    line += text::first_characters(text::shown_line(t.item_name), longest_name);
  } else {
    line += (sending ? "to " : "from ") + text::shown_line(t.peer_name);
  }
  if (t.item_count > 0) line += "  " + std::to_string(t.item_number) + "/" + std::to_string(t.item_count);
  if (t.bytes_total > 0) {
    // Held to the total, so the percentage can't pass 100.
    const std::uint64_t done = std::min(t.bytes_done, t.bytes_total);
    // Whole percents, rounded down: 100% only once everything is there.
    const auto percent = static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(t.bytes_total));
    line += "  " + i18n::format_size(done) + " of " + i18n::format_size(t.bytes_total) + "  " +
            std::to_string(percent) + "%";
  }
  if (mb_per_s > 0) {
    line += "  " + speed_text(mb_per_s);
    // The counts are unsigned, so this test also keeps the subtraction below from wrapping round.
    if (t.bytes_total > t.bytes_done) {
      // Adding 0.999 rounds up: 5000000 bytes at 2 MB/s are 2.5 s and show "0:03", while exactly 2
      // s stay "0:02".
      const double left = static_cast<double>(t.bytes_total - t.bytes_done) / (mb_per_s * 1e6);
      line += "  " + duration_text(std::chrono::seconds(static_cast<std::int64_t>(left + 0.999))) + " left";
    }
  }
  return line;
}

std::string BatchProgress::on_status(const std::optional<engine::TransferStatus>& transfer,
                                     ProgressClock::time_point at) {
  if (!transfer) return batch_ ? finish_batch() : std::string();
  std::string out;
  if (batch_ && batch_->direction != transfer->direction) out = finish_batch();
  if (!batch_) batch_.emplace(transfer->direction);
  batch_->files = transfer->item_count;
  // The clock starts at the first status without a note, so time spent before that doesn't lower
  // the speeds.
  if (!transfer->note && !batch_->moving_since) {
    batch_->moving_since = at;
    batch_->last_file_at = at;
  }
  if (terminal_) out += live(*transfer, at);
  return out;
}

std::string BatchProgress::live(const engine::TransferStatus& transfer, ProgressClock::time_point at) {
  double speed = transfer.speed_mb_per_s;
  // Until the engine reports a speed, the average since the start stands in: 3000000 bytes after
  // 0.5 s make 6 MB/s.
  if (speed <= 0 && batch_->moving_since && at - *batch_->moving_since >= shortest_average) {
    speed = static_cast<double>(transfer.bytes_done) / 1e6 / seconds(at - *batch_->moving_since);
  }
  const std::string line = live_line(transfer, speed);
  const std::size_t width = characters(line);
  std::string out = "\r" + line;
  // The carriage return only moves the cursor back, so a shorter line needs spaces to cover the
  // old one: 44 characters after 50 get six.
  if (width < live_width_) out.append(live_width_ - width, ' ');
  // At least 1, because 0 means that no live line is open.
  live_width_ = std::max<std::size_t>(width, 1);
  return out;
}

std::string BatchProgress::on_file_done(const engine::event::FileDone& file, ProgressClock::time_point at) {
  if (!batch_ || batch_->direction != file.direction) batch_.emplace(file.direction);
  Batch& b = *batch_;
  // Without an earlier status the file's span is zero, so its line below leaves the speed out.
  if (!b.moving_since) b.moving_since = b.last_file_at = at;
  ++b.done;
  b.bytes += file.size;
  // A file's time runs from the end of the one before it, or from the first movement for the first
  // file.
  const auto took = at - b.last_file_at;
  b.last_file_at = at;
  if (terminal_) return {};
  std::string line = std::string(file.direction == Direction::sending ? "Sent " : "Received ") +
                     name_or_placeholder(file.name) + " (" + i18n::format_size(file.size);
  if (file.size > 0 && took >= shortest_measured)
    line += ", " + speed_text(static_cast<double>(file.size) / 1e6 / seconds(took));
  return line + ")\n";
}

// Ends an open live line once; a second call gives nothing until another live line is drawn.
std::string BatchProgress::break_line() {
  if (live_width_ == 0) return {};
  live_width_ = 0;
  return "\n";
}

// A batch must be open, since batch_ is read without a test. It is copied before the reset because
// the summary still needs its figures.
std::string BatchProgress::finish_batch() {
  std::string out = break_line();
  const Batch b = *batch_;
  batch_.reset();
  // Counts batches that ended with fewer files than the last status announced.
  if (b.done < b.files) ++short_batches_;
  if (b.files == 0 && b.done == 0) return out;
  std::string line = b.direction == Direction::sending ? "Sent " : "Received ";
  // Three files done out of five give "3 of 5 files", and all five give "5 files".
  line += b.done >= b.files ? files_text(b.done) : std::to_string(b.done) + " of " + files_text(b.files);
  line += " (" + i18n::format_size(b.bytes) + ")";
  // Measured up to the last finished file, so waiting after it doesn't count.
  if (b.moving_since && b.last_file_at - *b.moving_since >= shortest_measured) {
    const auto took = b.last_file_at - *b.moving_since;
    line += " in " + span_text(took);
    if (b.bytes > 0) line += ", " + speed_text(static_cast<double>(b.bytes) / 1e6 / seconds(took));
  }
  return out + line + "\n";
}

}  // namespace quillimar::cli
