#include <gtest/gtest.h>

#include <thread>

#include "core/engine/workers.h"
#include "core/qr/typed_code.h"
#include "support/fake_platform.h"
#include "support/fault_proxy.h"

namespace quillimar::engine {
namespace {

using ms = std::chrono::milliseconds;

struct Case {
  std::string name;
  std::uint16_t port;
  bool typed;
  std::set<std::uint16_t> answering;
  std::vector<std::uint16_t> ports;  // tried, in order
  std::vector<ms> limits;
  std::vector<ms> pauses;
  bool connects;
};

class ConnectWorker : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectWorker, TriesPortsWithTheirLimitsAndPauses) {
  const Case& c = GetParam();
  testing::FakeNet net;
  net.answering = c.answering;
  result::Connected got = connect_with_retries(net, "192.168.49.1", c.port, c.typed, 7);
  EXPECT_EQ(got.session, 7u);
  EXPECT_EQ(got.socket.valid(), c.connects);
  // The reported port is the last one tried, on success and on failure alike, so the caller can
  // tell which listener answered.
  EXPECT_EQ(got.port, c.ports.back());
  std::vector<std::uint16_t> ports;
  std::vector<ms> limits;
  for (const auto& a : net.attempts) {
    ports.push_back(a.port);
    limits.push_back(a.limit);
  }
  EXPECT_EQ(ports, c.ports);
  EXPECT_EQ(limits, c.limits);
  EXPECT_EQ(net.pauses, c.pauses);
  if (!c.connects) {
    EXPECT_EQ(got.error, "port " + std::to_string(c.ports.back()) + ": Connection refused");
  }
}

// Link attempts get 5 s, with 700 ms between them. Typed attempts get 1.5 s in the first cycle of
// four ports and 5 s in the second, 150 ms apart. Eight attempts make seven pauses, because
// nothing is waited for after the last one.
const ms s15{1'500}, s5{5'000}, p07{700}, p015{150};

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectWorker,
    ::testing::Values(
        Case{"link_first_try", 5000, false, {5000}, {5000}, {s5}, {}, true},
        Case{"link_never",
             5000,
             false,
             {},
             std::vector<std::uint16_t>(8, 5000),
             std::vector<ms>(8, s5),
             std::vector<ms>(7, p07),
             false},
        Case{"typed_on_third_port", 47575, true, {29575}, {47575, 38575, 29575}, {s15, s15, s15}, {p015, p015}, true},
        Case{"typed_never",
             47575,
             true,
             {},
             {47575, 38575, 29575, 18575, 47575, 38575, 29575, 18575},
             {s15, s15, s15, s15, s5, s5, s5, s5},
             std::vector<ms>(7, p015),
             false},
        Case{"typed_from_the_second_port", 38575, true, {47575}, {38575, 29575, 18575, 47575}, {s15, s15, s15, s15},
             {p015, p015, p015}, true},
        Case{"link_on_typed_port_does_not_cycle", 47575, false, {}, std::vector<std::uint16_t>(8, 47575),
             std::vector<ms>(8, s5), std::vector<ms>(7, p07), false}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(ConnectWorkerTyped, FindsTheFourthPortInTheSecondCycleToo) {
  // The listener comes up late: the first cycle misses it, the second finds it.
  struct LateNet final : engine::Net {
    testing::FakeNet inner;
    int calls = 0;
    os::SocketResult listen(std::uint16_t p) override { return inner.listen(p); }
    os::SocketResult connect(const std::string& h, std::uint16_t p, ms l) override {
      // Call 5 opens the second cycle at 47575. Port 18575, missed as call 4, therefore answers as
      // call 8.
      if (++calls == 5) inner.answering = {18575};
      return inner.connect(h, p, l);
    }
    void pause(ms) override {}
  } net;
  result::Connected got = connect_with_retries(net, "10.0.0.2", 47575, true, 1);
  EXPECT_TRUE(got.socket.valid());
  ASSERT_EQ(net.inner.attempts.size(), 8u);
  EXPECT_EQ(net.inner.attempts.back().port, 18575);
  EXPECT_EQ(net.inner.attempts.back().limit, s5);
}

TEST(ListenerWorker, PostsEachConnectionAndEndsOnceStopped) {
  testing::FakeNet net;
  CodePort bound = bind_code_port(net, 0, 3);
  ASSERT_TRUE(bound.socket.valid());
  EXPECT_EQ(bound.listening.port, qr::typed_code_ports[0]);
  const std::uint16_t real_port = bound.socket.local_port();
  auto [sender, receiver] = make_channel<EngineMessage>();
  os::StopSignal stop;
  std::thread listener(
      [&, socket = std::move(bound.socket)]() mutable { run_listener(std::move(socket), stop, 3, sender, net); });
  os::Socket phone = testing::connect_loopback(real_port);
  std::optional<EngineMessage> got = receiver.receive_for(std::chrono::seconds(10));
  ASSERT_TRUE(got);
  const auto* incoming = std::get_if<result::Incoming>(&got->value);
  ASSERT_TRUE(incoming);
  EXPECT_EQ(incoming->session, 3u);
  EXPECT_TRUE(incoming->socket.valid());
  // It waits for the stop alone, with no time limit: a missed stop would never end it.
  stop.set();
  listener.join();
  EXPECT_FALSE(os::Socket::connect("127.0.0.1", real_port, std::chrono::seconds(5)).ok());
}

TEST(ListenerWorker, NoPortAtAllGivesTheLastErrorAndEveryTypedPortRefused) {
  testing::FakeNet net;
  net.taken = {47575, 38575, 29575, 18575, 40000, 0};
  CodePort bound = bind_code_port(net, 40000, 3);
  EXPECT_FALSE(bound.socket.valid());
  EXPECT_EQ(bound.listening.port, 0);
  EXPECT_EQ(bound.listening.typed_ports_refused.size(), qr::typed_code_ports.size());
  EXPECT_EQ(bound.listening.error, "Address already in use");
  EXPECT_EQ(net.listen_calls, (std::vector<std::uint16_t>{47575, 38575, 29575, 18575, 40000, 0}));
}

}  // namespace
}  // namespace quillimar::engine
