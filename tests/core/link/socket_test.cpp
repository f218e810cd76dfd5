// The listening socket's wait: a listener sleeps on it instead of polling. A shutdown wakes a
// send that another thread is blocked in.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "core/os/socket.h"

namespace quillimar::os {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Socket, AListenerWaitsUntilAConnectionIsWaiting) {
  SocketResult listening = Socket::listen_ipv4(0);
  ASSERT_TRUE(listening.ok()) << listening.error;
  Socket& listener = listening.socket;
  // Without this, the accept() below would block, as no client has connected yet; now it returns
  // would_block.
  ASSERT_TRUE(listener.set_non_blocking(true));
  EXPECT_FALSE(listener.wait_readable(milliseconds(0)));
  EXPECT_EQ(listener.accept().status, IoStatus::would_block);

  SocketResult client = Socket::connect("127.0.0.1", listener.local_port(), seconds(5));
  ASSERT_TRUE(client.ok()) << client.error;
  // The connection is already queued once connect() has succeeded, so the ten seconds are an upper
  // bound and not a delay.
  EXPECT_TRUE(listener.wait_readable(seconds(10)));
  EXPECT_TRUE(listener.accept().ok());
}

TEST(Socket, AListenerWaitingForAConnectionOrAStopWakesForEither) {
  SocketResult listening = Socket::listen_ipv4(0);
  ASSERT_TRUE(listening.ok()) << listening.error;
  Socket& listener = listening.socket;
  ASSERT_TRUE(listener.set_non_blocking(true));
  StopSignal stop;
  SocketResult client = Socket::connect("127.0.0.1", listener.local_port(), seconds(5));
  ASSERT_TRUE(client.ok()) << client.error;
  EXPECT_TRUE(listener.wait_readable(stop));
  EXPECT_TRUE(listener.accept().ok());

  // Set from another thread while the wait has no time limit.
  std::thread stopper([&] { stop.set(); });
  EXPECT_FALSE(listener.wait_readable(stop));
  stopper.join();
  EXPECT_FALSE(listener.wait_readable(stop));
  EXPECT_EQ(listener.accept().status, IoStatus::would_block);
}

TEST(Socket, AShutdownWakesASendBlockedOnAPeerThatDoesNotRead) {
  SocketResult listening = Socket::listen_ipv4(0);
  ASSERT_TRUE(listening.ok()) << listening.error;
  SocketResult client = Socket::connect("127.0.0.1", listening.socket.local_port(), seconds(5));
  ASSERT_TRUE(client.ok()) << client.error;
  SocketResult peer = listening.socket.accept();
  ASSERT_TRUE(peer.ok()) << peer.error;
  Socket& sender = client.socket;
  ASSERT_TRUE(sender.set_time_limits(seconds(20), seconds(20)));
  ASSERT_TRUE(sender.set_buffer_sizes(256 * 1024));
  ASSERT_TRUE(peer.socket.set_buffer_sizes(256 * 1024));

  // Far more than both ends' buffers hold: the send cannot finish while nobody reads.
  const std::vector<std::uint8_t> bytes(64 << 20);
  auto sending = std::async(std::launch::async, [&] { return sender.send_all(bytes); });
  ASSERT_EQ(sending.wait_for(milliseconds(500)), std::future_status::timeout);
  sender.shutdown_both();
  // Well within the 20 s send limit.
  ASSERT_EQ(sending.wait_for(seconds(5)), std::future_status::ready);
  const IoResult sent = sending.get();
  EXPECT_EQ(sent.status, IoStatus::failed);
  EXPECT_LT(sent.bytes, bytes.size());
}

}  // namespace
}  // namespace quillimar::os
