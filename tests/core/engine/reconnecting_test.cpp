// Reconnecting on its own: when it tries, how, and when it gives up.
#include "core/engine/reconnecting.h"

#include "session_fixture.h"

namespace quillimar::engine {
namespace {

class ReconnectingTest : public SessionTest {
 protected:
  // Steps to the next deadline and checks the timers there.
  ReconnectStep step(bool may_attempt = true) {
    const Deadline due = reconnecting.next_deadline(may_attempt);
    if (!due) {
      ADD_FAILURE() << "reconnecting waits on no deadline";
      return ReconnectStep::none;
    }
    clock.advance(*due - clock.now());
    return reconnecting.check_timers(clock.now(), may_attempt);
  }

  Reconnecting reconnecting{session};
};

TEST_F(ReconnectingTest, TriesTheLastAddressFirstAndRejoinsEveryFourthAttempt) {
  reconnecting.remember(PhoneAddress{"192.168.49.1", 4000});
  reconnecting.begin();
  const std::vector<ReconnectStep> expected = {ReconnectStep::none, ReconnectStep::none, ReconnectStep::none,
                                               ReconnectStep::rejoin};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(step(), expected[i]) << "attempt " << i + 1;
    if (expected[i] == ReconnectStep::rejoin) break;
    reconnecting.attempt_failed(attempt_after_early_close);
  }
  ASSERT_EQ(requests->connects.size(), 3u);
  EXPECT_EQ(requests->connects[0].host, "192.168.49.1");
  EXPECT_EQ(requests->connects[0].port, 4000);
  EXPECT_EQ(count_logs("Reconnecting (attempt 4): joining the phone's network again"), 1);
}

TEST_F(ReconnectingTest, WithoutAnAddressRejoinsAndWaitsForThatJoinBeforeTryingAgain) {
  const Instant lost = clock.now();
  reconnecting.begin();
  EXPECT_EQ(step(), ReconnectStep::rejoin);
  reconnecting.attempt_failed(attempt_after_failed_join);
  // The join worker is still out: only the give-up time is left to wait for.
  EXPECT_EQ(reconnecting.next_deadline(true), once_past(lost, reconnect_give_up));
  reconnecting.join_returned();
  EXPECT_EQ(step(), ReconnectStep::rejoin);
  EXPECT_TRUE(requests->connects.empty());
}

TEST_F(ReconnectingTest, TriesNothingWhileAnotherSideMayNotAttemptAndGivesUpAtTheLimit) {
  const Instant lost = clock.now();
  reconnecting.remember(PhoneAddress{"192.168.49.1", 4000});
  reconnecting.begin();
  EXPECT_EQ(reconnecting.next_deadline(false), once_past(lost, reconnect_give_up));
  EXPECT_EQ(step(false), ReconnectStep::give_up);
  EXPECT_TRUE(requests->connects.empty());
  EXPECT_EQ(count_logs("Gave up reconnecting"), 1);
}

TEST_F(ReconnectingTest, AConnectThatFailedBecomesARejoinAtOnce) {
  reconnecting.remember(PhoneAddress{"192.168.49.1", 4000});
  reconnecting.begin();
  EXPECT_EQ(step(), ReconnectStep::none);
  reconnecting.connect_returned();
  reconnecting.rejoin_now();
  EXPECT_EQ(count_logs("Reconnecting (attempt 4): joining the phone's network again"), 1);
  EXPECT_EQ(requests->connects.size(), 1u);
}

TEST_F(ReconnectingTest, BackLogsHowLongItTookAndWaitsOnNothingMore) {
  reconnecting.begin();
  clock.advance(std::chrono::milliseconds(2'500));
  reconnecting.back();
  EXPECT_FALSE(reconnecting.active());
  EXPECT_EQ(reconnecting.next_deadline(true), std::nullopt);
  EXPECT_EQ(count_logs("RECONNECTED after 2.5s"), 1);
}

}  // namespace
}  // namespace quillimar::engine
