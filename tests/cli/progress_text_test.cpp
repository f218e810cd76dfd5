/*
 * Tests the progress output of the console: live_line formats one transfer as text, and
 * BatchProgress turns a stream of events into what should be printed. A batch begins with a
 * status, gathers finished files and ends with an empty status, which yields the summary. Calls
 * return the text instead of printing it, and times are passed in, so the tests need neither a
 * terminal nor waiting. On a terminal one line is redrawn in place; otherwise each finished file
 * gets its own line.
 */
#include <gtest/gtest.h>

#include "cli/progress_text.h"

namespace quillimar::cli {
namespace {

using engine::Direction;
using engine::TransferStatus;
using namespace std::chrono_literals;

TransferStatus transfer(Direction direction, std::string name, std::uint32_t number, std::uint32_t count,
                        std::uint64_t done, std::uint64_t total, double speed = 0) {
  TransferStatus t;
  t.peer_name = "Ana";
  t.direction = direction;
  t.item_name = std::move(name);
  t.item_number = number;
  t.item_count = count;
  t.bytes_done = done;
  t.bytes_total = total;
  t.speed_mb_per_s = speed;
  return t;
}

// The rows leave the speed inside transfer at 0, so a speed in the expected line can only come
// from the separate speed field.
struct LiveCase {
  const char* what;
  TransferStatus transfer;
  double speed;
  std::string line;
};

class LiveLine : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveLine, ShowsWhatIsKnownAndNothingMade) {
  EXPECT_EQ(live_line(GetParam().transfer, GetParam().speed), GetParam().line) << GetParam().what;
}

// It has a count and a size, and its row adds a speed, to show that a note replaces the entire
// line.
TransferStatus asking() {
  TransferStatus t = transfer(Direction::sending, "", 1, 2, 0, 2000);
  t.note = "Waiting for Ana to accept…";
  return t;
}

// Units are decimal. Time left rounds up: 2.5 MB at 12.5 MB/s is 0.2 s and shows 0:01, while 1 GB
// at 0.1 MB/s is 10000 s, or 2:46:40. Percentages round down, so 9999 of 10000 bytes stays at 99%.
// A total of 0 leaves out size and percentage, and a count of 0 leaves out the numbering. Cases
// are named by index because the descriptions hold characters that GoogleTest does not allow in
// test names.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, LiveLine,
    ::testing::Values(
        LiveCase{"a file halfway", transfer(Direction::sending, "big.jpg", 2, 4, 2'500'000, 5'000'000), 12.5,
                 "Sending big.jpg  2/4  2.5 MB of 5.0 MB  50%  12.5 MB/s  0:01 left"},
        LiveCase{"no speed known yet: no speed and no time, never 0.0 MB/s",
                 transfer(Direction::receiving, "big.jpg", 1, 1, 4'800'000, 5'000'000), 0,
                 "Receiving big.jpg  1/1  4.8 MB of 5.0 MB  96%"},
        LiveCase{"before the first file: the other side instead of an empty name",
                 transfer(Direction::sending, "", 1, 3, 0, 1500), 0, "Sending to Ana  1/3  0 bytes of 2 KB  0%"},
        LiveCase{"receiving before the first file", transfer(Direction::receiving, "", 1, 1, 0, 10), 0,
                 "Receiving from Ana  1/1  0 bytes of 10 bytes  0%"},
        LiveCase{"texts only", transfer(Direction::sending, "", 0, 0, 0, 0), 0, "Sending to Ana"},
        LiveCase{"almost done is not done", transfer(Direction::sending, "a", 1, 1, 9'999, 10'000), 0,
                 "Sending a  1/1  10 KB of 10 KB  99%"},
        LiveCase{"slow links in KB/s", transfer(Direction::sending, "a", 1, 1, 0, 100'000), 0.05,
                 "Sending a  1/1  0 bytes of 100 KB  0%  50 KB/s  0:02 left"},
        LiveCase{"hours left", transfer(Direction::receiving, "a", 1, 1, 0, 1'000'000'000), 0.1,
                 "Receiving a  1/1  0 bytes of 1.00 GB  0%  0.1 MB/s  2:46:40 left"},
        LiveCase{"long names are cut", transfer(Direction::sending, std::string(50, 'x'), 1, 1, 0, 0), 0,
                 "Sending " + std::string(40, 'x') + "  1/1"},
        LiveCase{"a question shows as itself", asking(), 3.0, "Waiting for Ana to accept…"}),
    [](const ::testing::TestParamInfo<LiveCase>& row) { return "Case" + std::to_string(row.index); });

// Fixed start for the hand-made times, so speeds and durations come out the same on each run.
const auto t0 = ProgressClock::time_point{} + 1000s;

engine::event::FileDone file_done(Direction direction, std::string name, std::uint64_t size) {
  return engine::event::FileDone{direction, std::move(name), size};
}

TEST(BatchProgress, WithoutATerminalOneLinePerFileAndASummary) {
  BatchProgress progress(false);
  EXPECT_EQ(progress.on_status(transfer(Direction::receiving, "", 1, 3, 0, 5'000'020), t0), "");
  // The file's time runs from the start of the batch: 5.0 MB in 0.5 s is 10.0 MB/s.
  EXPECT_EQ(progress.on_file_done(file_done(Direction::receiving, "Photos/big.jpg", 5'000'000), t0 + 500ms),
            "Received Photos/big.jpg (5.0 MB, 10.0 MB/s)\n");
  // Too quick to measure: the size alone.
  EXPECT_EQ(progress.on_file_done(file_done(Direction::receiving, "note.txt", 20), t0 + 505ms),
            "Received note.txt (20 bytes)\n");
  EXPECT_EQ(progress.on_file_done(file_done(Direction::receiving, "", 0), t0 + 600ms),
            "Received (unnamed file) (0 bytes)\n");
  // The clock stops at the last finished file, not at this call: 5,000,020 bytes over 0.60 s give
  // 8.3 MB/s, although the batch is closed at 700 ms.
  EXPECT_EQ(progress.on_status(std::nullopt, t0 + 700ms), "Received 3 files (5.0 MB) in 0.60 s, 8.3 MB/s\n");
  EXPECT_EQ(progress.short_batches(), 0u);
  EXPECT_EQ(progress.on_status(std::nullopt, t0 + 800ms), "") << "one summary per batch";
}

TEST(BatchProgress, ABatchThatEndsShortSaysSoAndIsCounted) {
  BatchProgress progress(false);
  progress.on_status(transfer(Direction::sending, "a", 1, 3, 0, 300), t0);
  progress.on_file_done(file_done(Direction::sending, "a", 100), t0 + 100ms);
  // Only the finished file counts, 100 bytes in 0.10 s, hence 1 KB/s; the 1.9 s of silence before
  // the end do not lower the speed.
  EXPECT_EQ(progress.on_status(std::nullopt, t0 + 2s), "Sent 1 of 3 files (100 bytes) in 0.10 s, 1 KB/s\n");
  EXPECT_EQ(progress.short_batches(), 1u);
}

// An item count of 0 means there were no files, so the batch neither prints a summary nor counts
// as short.
TEST(BatchProgress, TextsOnlyHaveNoSummary) {
  BatchProgress progress(false);
  progress.on_status(transfer(Direction::sending, "", 0, 0, 0, 0), t0);
  EXPECT_EQ(progress.on_status(std::nullopt, t0 + 1s), "");
  EXPECT_EQ(progress.short_batches(), 0u);
}

TEST(BatchProgress, OnATerminalOneLineUpdatesInPlace) {
  BatchProgress progress(true);
  EXPECT_EQ(progress.on_status(transfer(Direction::sending, "long-name.jpg", 1, 2, 0, 2'000'000, 0), t0),
            "\rSending long-name.jpg  1/2  0 bytes of 2.0 MB  0%");
  // No file lines on a terminal; the engine's speed is not known yet, so the console's own
  // average since the batch started moving stands in.
  EXPECT_EQ(progress.on_file_done(file_done(Direction::sending, "long-name.jpg", 1'000'000), t0 + 1s), "");
  const std::string longer = "Sending b  2/2  1.9 MB of 2.0 MB  95%  1.9 MB/s  0:01 left";
  EXPECT_EQ(progress.on_status(transfer(Direction::sending, "b", 2, 2, 1'900'000, 2'000'000, 0), t0 + 1s),
            "\r" + longer);
  // A shorter line wipes what is left of the longer one.
  const std::string shorter = "Sending b  2/2";
  // The return to the line start erases nothing by itself, so the 14 characters are followed by 44
  // spaces to cover the earlier 58.
  EXPECT_EQ(progress.on_status(transfer(Direction::sending, "b", 2, 2, 0, 0, 0), t0 + 1s),
            "\r" + shorter + std::string(longer.size() - shorter.size(), ' '));
  progress.on_file_done(file_done(Direction::sending, "b", 1'000'000), t0 + 2s);
  // The newline in front closes the updating line, so the summary does not overwrite it. After
  // that no line is open, and break_line has nothing to end.
  EXPECT_EQ(progress.on_status(std::nullopt, t0 + 2s), "\nSent 2 files (2.0 MB) in 2.0 s, 1.0 MB/s\n");
  EXPECT_EQ(progress.break_line(), "");
}

// Whoever prints something else calls break_line first. It returns a newline only while an
// updating line is open, so a second call adds no blank line.
TEST(BatchProgress, OtherOutputBreaksTheUpdatingLineOnce) {
  BatchProgress progress(true);
  progress.on_status(transfer(Direction::receiving, "a", 1, 1, 0, 10), t0);
  EXPECT_EQ(progress.break_line(), "\n");
  EXPECT_EQ(progress.break_line(), "");
}

}  // namespace
}  // namespace quillimar::cli
