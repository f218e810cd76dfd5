/*
 * Checks when byte samples yield a transfer speed and which differences between two snapshots
 * count as progress alone. Each speed row feeds a fresh SpeedSamples, so rows don't affect one
 * another, while the snapshot test changes copies of one filled transfer step by step.
 */
#include <gtest/gtest.h>

#include "core/engine/engine.h"

namespace quillimar::engine {
namespace {

using std::chrono::milliseconds;

TEST(SpeedSamples, GivesSpeedOnlyFromRecentWellSpacedSamples) {
  const Instant t0{std::chrono::hours(1)};
  struct Case {
    std::vector<std::pair<int, std::uint64_t>> samples;  // ms after t0, bytes
    int now_ms;
    double speed;
  };
  // In the last row the speed is (4'000'000 - 2'000'000) bytes over 1 s, so 2.0; had the sample at
  // 0 s still counted, it would be 4'000'000 bytes over 3 s, about 1.33.
  const Case cases[] = {
      {{}, 0, 0},
      {{{0, 0}, {1'000, 5'000'000}}, 1'000, 5.0},
      {{{0, 0}, {300, 1'000'000}}, 300, 0},                    // not more than 0.3 s apart
      {{{0, 0}, {1'000, 5'000'000}}, 3'000, 0},                // newest is 2 s old
      {{{0, 0}, {2'000, 2'000'000}, {3'000, 4'000'000}}, 3'000, 2.0},  // the 3 s old sample went
  };
  for (const auto& c : cases) {
    SpeedSamples samples;
    for (const auto& [at, bytes] : c.samples) samples.add(t0 + milliseconds(at), bytes);
    EXPECT_DOUBLE_EQ(samples.mb_per_second(t0 + milliseconds(c.now_ms)), c.speed);
  }
}

TEST(StatusSnapshot, OnlyProgressDiffersIgnoresProgressFieldsOfATransfer) {
  StatusSnapshot a;
  a.transfer = TransferStatus{"Pixel", "a.jpg", std::nullopt, 1, 3, 100, 900, 1.5, Direction::sending};
  StatusSnapshot b = a;
  b.transfer->bytes_done = 200;
  b.transfer->speed_mb_per_s = 2.5;
  b.transfer->item_name = "b.jpg";
  b.transfer->item_number = 2;
  EXPECT_TRUE(only_progress_differs(a, b));
  b.transfer->note = "asking";
  EXPECT_FALSE(only_progress_differs(a, b));
  StatusSnapshot c = a;
  c.status_line = "other";
  EXPECT_FALSE(only_progress_differs(a, c));
  // Equal snapshots without a transfer still give false.
  EXPECT_FALSE(only_progress_differs(StatusSnapshot{}, StatusSnapshot{}));
}

}  // namespace
}  // namespace quillimar::engine
