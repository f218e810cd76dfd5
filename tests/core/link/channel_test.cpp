/*
 * Checks that a channel keeps each sender's order across threads, hands over queued values before
 * reporting the last sender gone, and refuses a send once the receiver is gone.
 */
#include "core/engine/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillimar::engine {
namespace {

using namespace std::chrono_literals;

TEST(Channel, ManySendersOneReceiverInOrderPerSender) {
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([tx = sender, t] {
      for (int i = 0; i < 1000; ++i) tx.send({t, i});
    });
  }
  std::vector<int> next(4, 0);
  for (int n = 0; n < 4000; ++n) {
    auto got = receiver.receive_for(10s);
    ASSERT_TRUE(got);
    // next[t] is the number due from thread t, so a lost, repeated or reordered value shows here.
    EXPECT_EQ(got->second, next[got->first]++);
  }
  for (auto& t : threads) t.join();
}

TEST(Channel, TimesOutThenReportsTheLastSenderGone) {
  auto [sender, receiver] = make_channel<int>();
  std::optional<int> out;
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now(), out), ReceiveStatus::timed_out);
  sender.send(5);
  { Sender<int> gone = std::move(sender); }
  // The 5 was queued before the sender went, so it is still delivered. Only the emptied queue
  // reports the disconnect, without waiting out the hour.
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() + 1h, out), ReceiveStatus::received);
  EXPECT_EQ(out, 5);
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() + 1h, out), ReceiveStatus::disconnected);
}

TEST(Channel, SendingToAGoneReceiverDropsTheValue) {
  auto pair = make_channel<int>();
  Sender<int> sender = pair.first;
  { auto receiver = std::move(pair.second); }
  EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace quillimar::engine
