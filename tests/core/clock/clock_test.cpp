/*
 * Checks that a sleep on a hand-driven clock lasts until the advances add up to its length. The
 * test waits for the sleeper first, because time moved before the sleep begins could leave join
 * hanging.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/manual_clock.h"

namespace quillimar {
namespace {

using namespace std::chrono_literals;

TEST(ClockSleep, ReturnsOnlyOnceTheClockHasMovedOnByTheLength) {
  testing::ManualClock clock;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.sleep(5s);
    woke = true;
  });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(4s);
  EXPECT_FALSE(woke);
  clock.advance(1s);
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST(ClockSleep, NothingToWaitForReturnsAtOnce) {
  testing::ManualClock clock;
  const Instant before = clock.now();
  clock.sleep(0s);
  EXPECT_EQ(clock.now(), before);
}

}  // namespace
}  // namespace quillimar
