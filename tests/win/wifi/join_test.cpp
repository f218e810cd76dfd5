#include <gtest/gtest.h>

#include <memory>

#include "core/text/utf16.h"
#include "fakes.h"
#include "win/wifi/join.h"
#include "win/wifi/profile_xml.h"

namespace quillimar::win::wifi {
namespace {

using namespace std::chrono_literals;
using testing::FakeIp;
using testing::FakeWlan;
using testing::guid_of;
using testing::LogLines;
using testing::SteppingClock;

constexpr std::uint32_t ip(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a << 24 | b << 16 | c << 8 | d);
}

WlanAnswer<InterfaceState> answer(InterfaceState s) { return {0, s}; }

// The query succeeds and says there is no network. Guarded tests need this, because FakeWlan
// starts out on "Home" and a guarded join would refuse at once.
const WlanAnswer<WlanConnection> no_network{0, {InterfaceState::disconnected, u""}};

// A join's surroundings: a PC on its home network whose adapter connects at once.
struct Rig {
  Rig() {
    phone.network_name = "DIRECT-ab-Pixel";
    phone.passphrase = "secret-passphrase";
    phone.name = "Pixel";
    // Reads phone.network_name when asked, so a test may rename the phone's network later. It
    // captures this, so a Rig must not be copied or moved.
    wlan->networks = [this] { return WlanAnswer<std::vector<std::string>>{0, {"Home", phone.network_name}}; };
    // guid_of(1) written out in braces, which ties this IP adapter to the interface that FakeWlan
    // lists.
    ip_adapter.name = "{00000001-1234-5678-0102-030405060708}";
    // Differs from the default route's index 7, so a route to 12 means that the internet goes
    // through the phone.
    ip_adapter.interface_index = 12;
    ip_adapter.unicast = {ip(192, 168, 49, 23)};
    ip_adapter.gateways = {ip(192, 168, 49, 1)};
    ip_helper->adapters_listed = {IpAdapter{"{other}", "Ethernet", 7, {ip(10, 0, 0, 5)}, {ip(10, 0, 0, 1)}, {}}, ip_adapter};
  }
  PhoneNetwork& network() {
    // One PhoneNetwork per Rig, because leave() works from what the join before it remembered.
    if (!joiner) joiner = std::make_unique<PhoneNetwork>(wlan, ip_helper, pace, log.log());
    return *joiner;
  }
  // The adapter's state follows the clock: `before` until `at`, then `after`.
  void state_changes(InterfaceState before, Duration at, InterfaceState after) {
    wlan->state = [this, before, at, after] { return answer(pace.since_start() < at ? before : after); };
  }
  void state_is(InterfaceState s) {
    wlan->state = [s] { return answer(s); };
  }

  std::shared_ptr<FakeWlan> wlan = std::make_shared<FakeWlan>();
  std::shared_ptr<FakeIp> ip_helper = std::make_shared<FakeIp>();
  SteppingClock pace;
  LogLines log;
  qr::CodeInfo phone;
  IpAdapter ip_adapter;
  std::unique_ptr<PhoneNetwork> joiner;
};

class Joining : public ::testing::Test, public Rig {};

TEST_F(Joining, JoinsAndFindsThePhoneAtTheGateway) {
  const engine::AddressResult got = network().join(phone);
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.address, ip(192, 168, 49, 1));
  EXPECT_EQ(wlan->xml_given, std::vector<std::u16string>{*text::utf16_from_utf8(profile_xml(phone.network_name, phone.passphrase))});
  EXPECT_EQ(wlan->connects, std::vector<std::u16string>{u"Quillimar DIRECT-ab-Pixel"});
  EXPECT_TRUE(log.has("Join +0 ms: opening Windows' Wi-Fi service")) << log.all();
  EXPECT_TRUE(log.has("Join +300 ms: Windows lists the phone's network (2437 MHz, -41 dBm)")) << log.all();
  EXPECT_TRUE(log.has("Joined in 0.4s (try 1); this PC is 192.168.49.23, the phone is 192.168.49.1")) << log.all();
  // Matches only up to "wifi-", since the rest of the previous network's hidden name is made
  // elsewhere.
  EXPECT_TRUE(log.any_contains("Joining \"DIRECT-ab-Pixel\" with Intel(R) Wi-Fi 6 AX201 (was on \"wifi-")) << log.all();
  EXPECT_FALSE(log.any_contains("Home")) << "other networks appear only hidden";
}

TEST_F(Joining, ErrorTexts) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"service down", [](Rig& t) { t.wlan->open_code = 1062; }, "Windows' Wi-Fi service didn't answer (error 1062)"},
      {"no interfaces", [](Rig& t) { t.wlan->listed.clear(); }, "this PC has no Wi-Fi adapter"},
      {"listing fails", [](Rig& t) { t.wlan->interfaces_code = 5; }, "this PC has no Wi-Fi adapter"},
      {"2.4 GHz adapter, 5 GHz phone",
       [](Rig& t) {
         // In MHz, and above the 4900 limit, so the adapter's phy types are asked for.
         t.phone.frequency = 5180;
         t.wlan->phys[1] = {0, {5, 6, 7}};
       },
       "!The Wi-Fi network of Pixel uses 5 GHz, which this PC's Wi-Fi can't use."},
      {"profile refused", [](Rig& t) { t.wlan->profile_answer = {1206, 163851}; },
       "Windows didn't accept the phone's network (error 1206, reason 163851)"},
      {"connect refused", [](Rig& t) { t.wlan->connect_answer = [](const std::u16string&) { return 5u; }; },
       "Windows couldn't connect to the phone's network (error 5)"},
      {"never connects", [](Rig& t) { t.state_is(InterfaceState::associating); },
       "Windows couldn't connect to the phone's network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig t;
    c.arrange(t);
    EXPECT_EQ(t.network().join(t.phone).error, c.error);
    // A failed join may still hold its WLAN handle, so leave() has to work after failures too,
    // even when the service never gave a handle.
    t.network().leave();
    EXPECT_FALSE(t.wlan->open_handles());
  }
}

TEST_F(Joining, FiveGhzIsCheckedAboveFourThousandNineHundredMegahertzOnly) {
  wlan->phys[1] = {0, {5, 6, 7}};
  phone.frequency = 4900;
  EXPECT_TRUE(network().join(phone).ok());
  // Shows that 4900 passes because the question isn't asked: these phy types would have refused
  // it, as they do 4901.
  EXPECT_EQ(std::count(wlan->calls.begin(), wlan->calls.end(), "phy_types"), 0);
  phone.frequency = 4901;
  EXPECT_EQ(network().join(phone).error[0], '!');
  EXPECT_TRUE(log.has("Intel(R) Wi-Fi 6 AX201 can't use 5 GHz; the phone's network is on 4901 MHz"));
  wlan->phys[1] = {50, {}};  // a failed query lets the join go on
  EXPECT_TRUE(network().join(phone).ok());
}

TEST_F(Joining, RefusedConnectsPauseTwoSecondsAndTryFourTimes) {
  wlan->connect_answer = [](const std::u16string&) { return 1168u; };
  network().join(phone);
  EXPECT_EQ(wlan->connects.size(), 4u);
  // The pause follows each refused connect, the fourth included, so there are four pauses for four
  // tries.
  EXPECT_EQ(std::count(pace.sleeps.begin(), pace.sleeps.end(), Duration(2s)), 4);
}

TEST_F(Joining, EachTryWaitsFifteenSecondsThenSearchesAgain) {
  // Associating counts as progress and is no disconnect, so nothing ends a try before its full
  // time.
  state_is(InterfaceState::associating);
  network().join(phone);
  EXPECT_EQ(wlan->connects.size(), 4u);
  // The times fit a look at the adapter every 400 ms: 14.8 s is still within the 15 s, and the
  // next look comes at 15.2 s.
  EXPECT_TRUE(log.any_contains("try 1 didn't finish in 15.2 s; trying again")) << log.all();
  EXPECT_TRUE(log.any_contains("try 4 didn't finish in 15.2 s; trying again")) << log.all();
}

TEST_F(Joining, DisconnectsEndATryOnlyAfterProgressOrFiveSeconds) {
  struct Case {
    InterfaceState first;
    const char* ended;
  };
  // Disconnected from the start: the try waits for 5 s to pass; after associating, the third
  // disconnect in a row ends it.
  for (const Case& c : {Case{InterfaceState::disconnected, "try 1 didn't finish in 5.2 s"},
                        Case{InterfaceState::associating, "try 1 didn't finish in 2.0 s"}}) {
    Rig t;
    // The first try begins once the phone's network is listed, 300 ms in, so the 900 ms below
    // count from the start of that try.
    const Duration tries_begin = 300ms;
    t.wlan->state = [&t, c, tries_begin] {
      // With looks 400 ms apart, those at 0.4 and 0.8 s see associating and those at 1.2, 1.6 and
      // 2.0 s see disconnected, so the third one ends the try at 2.0 s. Without progress, 4.8 s is
      // too early and 5.2 s is the first look past 5 s.
      return answer(t.pace.since_start() < tries_begin + 900ms ? c.first : InterfaceState::disconnected);
    };
    t.network().join(t.phone);
    EXPECT_TRUE(t.log.any_contains(c.ended)) << t.log.all();
  }
}

TEST_F(Joining, ALinkLocalAddressIsNoAddress) {
  // The adapter is connected all along, but 169.254.x.x is what Windows gives itself when no DHCP
  // server answers, so the try must go on waiting.
  ip_helper->adapters_listed.back().unicast = {ip(169, 254, 10, 20)};
  EXPECT_EQ(network().join(phone).error, "Windows couldn't connect to the phone's network");
  EXPECT_TRUE(log.any_contains("try 1 didn't finish in 15.2 s")) << log.all();
}

TEST_F(Joining, ThePhoneIsTheGatewayThenTheDhcpServerThenTheCodesAddressThenTheUsualOne) {
  struct Case {
    std::vector<std::uint32_t> gateways;
    std::optional<std::uint32_t> dhcp, in_code;
    std::uint32_t phone;
  };
  // Each row takes away the source that won in the row above, so the next in line has to answer.
  // The last row has none left and falls back to 192.168.49.1.
  const std::vector<Case> cases = {
      {{ip(192, 168, 49, 1)}, ip(192, 168, 49, 2), ip(192, 168, 49, 3), ip(192, 168, 49, 1)},
      {{}, ip(192, 168, 49, 2), ip(192, 168, 49, 3), ip(192, 168, 49, 2)},
      {{}, {}, ip(192, 168, 49, 3), ip(192, 168, 49, 3)},
      {{}, {}, {}, ip(192, 168, 49, 1)},
  };
  for (const Case& c : cases) {
    Rig t;
    t.ip_helper->adapters_listed.back().gateways = c.gateways;
    t.ip_helper->adapters_listed.back().dhcp_server = c.dhcp;
    t.phone.phone_address = c.in_code;
    EXPECT_EQ(t.network().join(t.phone).address, c.phone);
  }
}

TEST_F(Joining, ANameLongerThanAnSsidIsNeverListedAndTheTriesStillRun) {
  // Ten bytes and 23 more make 33, one over the 32 that an SSID can hold.
  phone.network_name = "DIRECT-ab-" + std::string(23, 'x');  // 33 bytes
  // Lists the first 32 bytes of the name, which must not pass for the phone's network.
  wlan->networks = [this] { return WlanAnswer<std::vector<std::string>>{0, {phone.network_name.substr(0, 32)}}; };
  EXPECT_TRUE(network().join(phone).ok());
  EXPECT_TRUE(log.has("Join +7200 ms: Windows doesn't list the phone's network yet; trying anyway")) << log.all();
}

TEST_F(Joining, LeavingPutsTheAdapterBackWhereItWas) {
  struct Case {
    const char* what;
    WlanConnection before, after;
    bool reconnects, disconnects;
    std::string line;  // before the hidden name, if any
  };
  // A profile of our own is not a network to go back to. If the adapter has moved to another
  // network by now, it is neither disconnected nor reconnected, but our profile is deleted all the
  // same.
  const std::vector<Case> cases = {
      {"back to the previous network", {InterfaceState::connected, u"Home"}, {InterfaceState::connected, u"Quillimar DIRECT-ab-Pixel"},
       true, true, "Left the phone's network; reconnecting to \"wifi-"},
      {"none before", {InterfaceState::disconnected, u""}, {InterfaceState::connected, u"Quillimar DIRECT-ab-Pixel"},
       false, true, "Left the phone's network"},
      {"ours before", {InterfaceState::connected, u"Quillimar DIRECT-zz-Old"}, {InterfaceState::connected, u"Quillimar DIRECT-ab-Pixel"},
       false, true, "Left the phone's network"},
      {"another network by now", {InterfaceState::connected, u"Home"}, {InterfaceState::connected, u"Cafe"},
       false, false, "Left the phone's network; the Wi-Fi adapter is on \"wifi-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig t;
    // This is what the join remembers; the connection set after it is what leave() finds.
    t.wlan->connection = {0, c.before};
    ASSERT_TRUE(t.network().join(t.phone).ok());
    t.wlan->connection = {0, c.after};
    // The join's own connect is dropped, so that only a reconnect by leave() is compared below.
    t.wlan->connects.clear();
    t.network().leave();
    EXPECT_EQ(t.wlan->deleted, std::vector<std::u16string>{u"Quillimar DIRECT-ab-Pixel"});
    EXPECT_EQ(t.wlan->connects, c.reconnects ? std::vector<std::u16string>{u"Home"} : std::vector<std::u16string>{});
    EXPECT_EQ(t.wlan->disconnects, c.disconnects ? 1 : 0);
    EXPECT_EQ(t.log.lines.back().substr(0, c.line.size()), c.line);
    EXPECT_FALSE(t.wlan->open_handles());
  }
}

TEST_F(Joining, LeavingWithNothingJoinedDoesNothing) {
  network().leave();
  EXPECT_TRUE(wlan->calls.empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Joining, GuardedJoinLeavesAnAdapterOnAnotherNetworkAlone) {
  struct Case {
    WlanAnswer<WlanConnection> connection;
    std::string error_begins;
  };
  // When Windows can't say what the adapter is on, the guarded join treats it as in use and
  // refuses as well.
  for (const Case& c : {Case{{0, {InterfaceState::connected, u"Cafe"}}, "Intel(R) Wi-Fi 6 AX201 is on \"wifi-"},
                        Case{{87, {}}, "Intel(R) Wi-Fi 6 AX201 may be on a network and Windows didn't say which (error 87)"}}) {
    Rig t;
    t.wlan->connection = c.connection;
    const std::string error = t.network().join_guarded(t.phone).error;
    EXPECT_EQ(error.substr(0, c.error_begins.size()), c.error_begins);
    EXPECT_TRUE(t.log.has(error + "; not joining the phone's network")) << t.log.all();
    // The refusal comes before a profile is written, so there is nothing to undo on the PC.
    EXPECT_EQ(std::count(t.wlan->calls.begin(), t.wlan->calls.end(), "set_profile"), 0);
    EXPECT_FALSE(t.wlan->open_handles());
    EXPECT_EQ(t.wlan->receiver, nullptr);
  }
}

TEST_F(Joining, GuardedJoinStopsWhenAnotherNetworkTakesTheAdapterMeanwhile) {
  wlan->connection = no_network;
  state_is(InterfaceState::disconnected);
  // Four seconds falls inside the first try, which begins at 0.3 s and, with nothing but
  // disconnects, runs for 5.2 s.
  pace.at(4s, [this] {
    state_is(InterfaceState::ad_hoc_network_formed);
    wlan->connection = {0, {InterfaceState::connected, u"Cafe"}};
  });
  const std::string error = network().join_guarded(phone).error;
  EXPECT_TRUE(log.has(error + " by now; not joining the phone's network")) << log.all();
  // The profile was already written by then, and the join removes it itself: leave() is not called
  // here.
  EXPECT_EQ(wlan->deleted, std::vector<std::u16string>{u"Quillimar DIRECT-ab-Pixel"});
  EXPECT_FALSE(wlan->open_handles());
}

TEST_F(Joining, GuardedJoinGivesUpWhenThePcLeftMeanwhile) {
  wlan->connection = no_network;
  state_is(InterfaceState::associating);
  // Runs inside join_guarded's own wait, as a leave from another thread could. The join has to
  // notice afterwards that its record is gone and not go on trying.
  pace.at(3s, [this] { network().leave(); });
  EXPECT_EQ(network().join_guarded(phone).error, "given up");
  EXPECT_TRUE(log.has("Join: given up (this PC left the phone's network meanwhile)"));
}

TEST_F(Joining, GuardedJoinNeverMovesTheInternetOntoThePhonesNetwork) {
  struct Case {
    Route before, after;
    bool refused;
  };
  const std::vector<Case> cases = {
      {{true, 7}, {true, 12}, true},   // moved onto the phone's adapter (index 12)
      {{true, 7}, {true, 7}, false},   // stayed
      {{false, 0}, {true, 12}, false},  // there was no internet to move
      {{true, 12}, {true, 12}, false},  // it was there before
  };
  for (const Case& c : cases) {
    Rig t;
    t.wlan->connection = no_network;
    int asked = 0;
    // The first question gets the route before the join and later ones the route after it, so the
    // join must ask once before it connects.
    t.ip_helper->route = [&] { return asked++ == 0 ? c.before : c.after; };
    const engine::AddressResult got = t.network().join_guarded(t.phone);
    EXPECT_EQ(got.ok(), !c.refused);
    if (c.refused) {
      EXPECT_EQ(got.error, "internet-route");
      t.network().leave();
      EXPECT_EQ(t.wlan->deleted.size(), 1u) << "the record stays for the engine's leave";
    }
  }
}

TEST_F(Joining, GuardedJoinLogsWhatWindowsReportsBeforeTheNextStep) {
  wlan->connection = no_network;
  // Reason 229380 has a text and 7 has none, so the log shows the first as words with the number
  // and the second as a bare number.
  wlan->reasons[229380] = u"The network is gone.";
  // The reports arrive at 100 ms, between two steps. They are held until the join's next step at
  // 300 ms, which is the time they carry in the log.
  pace.at(100ms, [this] {
    wlan->receiver({WlanNotification::Source::msm, 1, guid_of(1), 0});
    wlan->receiver({WlanNotification::Source::msm, 1, guid_of(9), 0});  // another interface_id
    wlan->receiver({WlanNotification::Source::msm, 10, guid_of(1), 229380});
    wlan->receiver({WlanNotification::Source::acm, 11, guid_of(1), 7});
    wlan->receiver({WlanNotification::Source::msm, 8, guid_of(1), 0});  // not reported
  });
  ASSERT_TRUE(network().join_guarded(phone).ok());
  const auto at = std::find(log.lines.begin(), log.lines.end(), "Join +300 ms: Windows: associating");
  ASSERT_NE(at, log.lines.end()) << log.all();
  const std::vector<std::string> expected = {
      "Join +300 ms: Windows: associating", "Join +300 ms: Windows: link down: The network is gone. (229380)",
      "Join +300 ms: Windows: connection attempt failed: reason 7",
      "Join +300 ms: Windows lists the phone's network (2437 MHz, -41 dBm)"};
  // Four lines in a row: a line for the other interface or for the unreported code would push the
  // listing line out of place.
  EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);
}

}  // namespace
}  // namespace quillimar::win::wifi
