#include <gtest/gtest.h>

#include <map>

#include "fakes.h"
#include "win/wifi/hosting.h"

namespace quillimar::win::wifi {
namespace {

using namespace std::chrono_literals;
using testing::FakeDevice;
using testing::FakeDirect;
using testing::FakeIp;
using testing::LogLines;
using testing::SteppingClock;

constexpr std::int32_t started = static_cast<std::int32_t>(PublisherStatus::started);
constexpr std::int32_t stopped = static_cast<std::int32_t>(PublisherStatus::stopped);
constexpr std::int32_t aborted = static_cast<std::int32_t>(PublisherStatus::aborted);

struct HostRig {
  HostRig() {
    // The publisher reports started at once, so start() succeeds unless a test changes the script.
    direct->script.on_start = {{started, 0}};
    ip->adapters_listed = {IpAdapter{"{a}", "Microsoft Wi-Fi Direct Virtual Adapter #2", 20,
                                     {0xA9FE0304, 0xC0A88901}, {}, {}}};
  }
  Hosting& hosting() {
    if (!host) {
      host = std::make_unique<Hosting>(direct, ip, pace, log.log(),
                                       [this](std::uint32_t code) { return messages[code]; },
                                       [](std::function<void()> job) { job(); });
    }
    return *host;
  }
  engine::AddressResult start() { return hosting().start("DIRECT-xy-Quillimar", "passphrase"); }

  std::shared_ptr<FakeDirect> direct = std::make_shared<FakeDirect>();
  std::shared_ptr<FakeIp> ip = std::make_shared<FakeIp>();
  SteppingClock pace;
  LogLines log;
  std::map<std::uint32_t, std::string> messages;
  // Declared last so that it is destroyed first, while the clock, log and messages it was given
  // still exist.
  std::unique_ptr<Hosting> host;
};

class Hosted : public ::testing::Test, public HostRig {};

TEST_F(Hosted, ComesUpWithTheLegacyNetworkAndThisPcsAddress) {
  const engine::AddressResult got = start();
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.address, 0xC0A88901u);
  EXPECT_EQ(direct->ssid, "DIRECT-xy-Quillimar");
  EXPECT_EQ(direct->passphrase, "passphrase");
  EXPECT_EQ(log.lines, std::vector<std::string>{"Wi-Fi Direct network \"DIRECT-xy-Quillimar\" is up, this PC is 192.168.137.1"});
}

TEST_F(Hosted, WithoutAnAddressWithinThreeSecondsTheNetworkIsStillUp) {
  ip->adapters_listed.clear();
  const engine::AddressResult got = start();
  ASSERT_TRUE(got.ok());
  // A missing address is no failure: callers must look at ok() first and expect address to be
  // empty.
  EXPECT_FALSE(got.address);
  EXPECT_GE(pace.since_start(), Duration(3s));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Wi-Fi Direct network \"DIRECT-xy-Quillimar\" is up"});
}

TEST_F(Hosted, AbortedPublisherErrors) {
  // Errors 1 and 2 have their own texts. Other numbers, 0 and negative ones included, are printed
  // as signed decimals.
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {1, "Wi-Fi is turned off"},
      {2, "Wi-Fi Direct is busy with another connection"},
      {0, "Wi-Fi Direct stopped with error 0"},
      {-7, "Wi-Fi Direct stopped with error -7"},
  };
  for (const auto& [error, text] : cases) {
    HostRig t;
    t.direct->script.on_start = {{aborted, error}};
    EXPECT_EQ(t.start().error, text);
    // A publisher that aborted by itself is still stopped, exactly once.
    EXPECT_EQ(t.direct->stops, 1);
    EXPECT_TRUE(t.log.lines.empty()) << "start failures are the engine's to log";
  }
}

TEST_F(Hosted, WaitsTwelveSecondsForTheGroupOwner) {
  struct Case {
    const char* what;
    std::vector<PublisherStatusChange> on_start;
    std::optional<Duration> started_at;
    std::int32_t final_status;
    bool up;
    Duration decided_at;
  };
  // A stopped report neither ends the wait nor counts as up. In the last row no report comes at
  // all, and the look at final_status after 12 s finds the network started.
  const std::vector<Case> cases = {
      {"never", {}, {}, 0, false, 12s},
      {"stopped is no answer", {{stopped, 0}}, {}, 0, false, 12s},
      {"started at 11 s", {}, 11s, 0, true, 11s},
      {"up by the last look", {}, {}, started, true, 12s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRig t;
    t.direct->script.on_start = c.on_start;
    t.direct->script.final_status = c.final_status;
    // status_handler is read when the action runs, not here, because it is registered only during
    // start().
    if (c.started_at) t.pace.at(*c.started_at, [&t] { t.direct->status_handler({started, 0}); });
    // A usable address is there from the beginning, so looking for it adds no time and the clock
    // shows when the start itself was decided.
    t.ip->adapters_listed.front().unicast = {0xC0A88901};
    const engine::AddressResult got = t.start();
    EXPECT_EQ(got.ok(), c.up);
    if (!c.up) {
      EXPECT_EQ(got.error, "Wi-Fi Direct didn't start in time");
    }
    EXPECT_EQ(t.pace.since_start(), c.decided_at);
  }
}

TEST_F(Hosted, WindowsErrorsBecomeTexts) {
  struct Case {
    const char* what;
    std::function<void(HostRig&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no Wi-Fi Direct classes", [](HostRig& t) { t.direct->publisher_result = 0x80040154; },
       "this PC doesn't support Wi-Fi Direct (0x80040154)"},
      {"with Windows' message",
       [](HostRig& t) {
         t.direct->listener_result = 0x80070005;
         // Spaces and the line end around Windows' message are trimmed and its full stop dropped,
         // so the code in brackets can follow directly.
         t.messages[0x80070005] = "  Access is denied.\r\n";
       },
       "Access is denied (0x80070005)"},
      {"without a message", [](HostRig& t) { t.direct->script.start = 0x8007001F; }, "error 0x8007001F"},
      {"legacy settings", [](HostRig& t) { t.direct->script.legacy = 0x80070057; }, "error 0x80070057"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRig t;
    c.arrange(t);
    EXPECT_EQ(t.start().error, c.error);
    t.hosting().stop();
    EXPECT_TRUE(t.log.lines.empty()) << "a failed start leaves nothing to stop";
  }
}

TEST_F(Hosted, ASecondStartStopsTheFirstNetwork) {
  start();
  // Goes to the same Hosting as the first call, which therefore has to stop its running network
  // before it starts the next.
  start();
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Wi-Fi Direct network \"DIRECT-xy-Quillimar\" is up, this PC is 192.168.137.1",
                           "Wi-Fi Direct network stopped",
                           "Wi-Fi Direct network \"DIRECT-xy-Quillimar\" is up, this PC is 192.168.137.1"}));
}

TEST_F(Hosted, DevicesJoinAndLeave) {
  auto phone = std::make_shared<FakeDevice>(true);
  auto laptop = std::make_shared<FakeDevice>(false);
  direct->devices["phone"] = {0, phone};
  direct->devices["laptop"] = {0, laptop};
  messages[0x80070490] = "Element not found.";
  EXPECT_FALSE(hosting().connected_devices());
  start();
  EXPECT_FALSE(hosting().last_device_joined());
  // Moves the clock away from the start, so the next check tells the time of joining from the time
  // the network came up.
  pace.sleep(2s);
  direct->request_handler("phone");
  EXPECT_EQ(hosting().last_device_joined(), pace.now());
  // The laptop is accepted but its connected() is false, so the count below is 1. It is kept all
  // the same, and stop() closes it too.
  direct->request_handler("laptop");
  // There is no such device, so making it fails; the log takes its text from messages, again
  // without the full stop.
  direct->request_handler("stranger");
  EXPECT_EQ(hosting().connected_devices(), 1);
  EXPECT_TRUE(log.has("Wi-Fi Direct: accepted \"phone\""));
  EXPECT_TRUE(log.has("Wi-Fi Direct: couldn't accept \"stranger\": Element not found (0x80070490)"));

  hosting().stop();
  EXPECT_TRUE(phone->closed && laptop->closed);
  EXPECT_FALSE(hosting().last_device_joined());
  EXPECT_EQ(log.lines.back(), "Wi-Fi Direct network stopped");
  const std::size_t lines = log.lines.size();
  hosting().stop();
  EXPECT_EQ(log.lines.size(), lines) << "nothing hosted, nothing written";
}

}  // namespace
}  // namespace quillimar::win::wifi
