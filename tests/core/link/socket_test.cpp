// The listening socket's wait: a listener sleeps on it instead of polling.
#include <gtest/gtest.h>

#include <thread>

#include "core/os/socket.h"

namespace quillimar::os {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Socket, AListenerWaitsUntilAConnectionIsWaiting) {
  SocketResult listening = Socket::listen_ipv4(0);
  ASSERT_TRUE(listening.ok()) << listening.error;
  Socket& listener = listening.socket;
  ASSERT_TRUE(listener.set_non_blocking(true));
  EXPECT_FALSE(listener.wait_readable(milliseconds(0)));
  EXPECT_EQ(listener.accept().status, IoStatus::would_block);

  SocketResult client = Socket::connect("127.0.0.1", listener.local_port(), seconds(5));
  ASSERT_TRUE(client.ok()) << client.error;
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

}  // namespace
}  // namespace quillimar::os
