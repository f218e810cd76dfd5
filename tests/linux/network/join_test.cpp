#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fake_network_manager.h"
#include "linux/network/join.h"
#include "support/stepping_clock.h"

namespace quillimar::linux_desktop::network {
namespace {

using namespace std::chrono_literals;
using quillimar::testing::SteppingClock;
using testing::FakeNetworkManager;
using testing::home_path;
using testing::LogLines;

constexpr std::uint32_t ip(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a << 24 | b << 16 | c << 8 | d);
}

const BusError denied{"org.freedesktop.NetworkManager.PermissionDenied", "Not authorized to control networking."};

// A join's surroundings: a computer on its home network whose device connects at once.
struct Rig {
  Rig() {
    phone.network_name = "DIRECT-ab-Pixel";
    phone.passphrase = "secret-passphrase";
    phone.name = "Pixel";
  }
  PhoneNetwork& network() {
    if (!joiner) joiner = std::make_unique<PhoneNetwork>(nm, pace, log.log());
    return *joiner;
  }
  void state_is(std::uint32_t state, std::uint32_t reason = 0) {
    nm->state = [state, reason] { return DeviceState{state, reason}; };
  }
  bool back_home() const { return nm->on && nm->on->connection == home_path; }

  std::shared_ptr<FakeNetworkManager> nm = std::make_shared<FakeNetworkManager>();
  SteppingClock pace;
  LogLines log;
  qr::CodeInfo phone;
  std::unique_ptr<PhoneNetwork> joiner;
};

template <class T>
T setting(const ConnectionSettings& s, const std::string& group, const std::string& key) {
  return std::get<T>(s.at(group).at(key));
}

class Joining : public ::testing::Test, public Rig {};

TEST_F(Joining, AddsOurConnectionActivatesItAndFindsThePhoneAtTheGateway) {
  const engine::AddressResult got = network().join(phone);
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.address, ip(192, 168, 49, 1));
  const ConnectionSettings& added = nm->last_added();
  EXPECT_EQ(setting<std::string>(added, "connection", "id"), "Quillimar DIRECT-ab-Pixel");
  EXPECT_FALSE(setting<bool>(added, "connection", "autoconnect"));
  EXPECT_EQ(setting<std::vector<std::uint8_t>>(added, "802-11-wireless", "ssid"),
            std::vector<std::uint8_t>(phone.network_name.begin(), phone.network_name.end()));
  EXPECT_EQ(setting<std::string>(added, "802-11-wireless", "mode"), "infrastructure");
  EXPECT_EQ(setting<std::string>(added, "802-11-wireless-security", "key-mgmt"), "wpa-psk");
  EXPECT_EQ(setting<std::string>(added, "802-11-wireless-security", "psk"), "secret-passphrase");
  EXPECT_FALSE(setting<bool>(added, "ipv4", "never-default"));
  EXPECT_EQ(nm->on->id, "Quillimar DIRECT-ab-Pixel");
  EXPECT_TRUE(log.has("Join +0 ms: asking NetworkManager for the Wi-Fi adapters")) << log.all();
  EXPECT_TRUE(log.has("Join +300 ms: NetworkManager lists the phone's network (5180 MHz, 81%)")) << log.all();
  EXPECT_TRUE(log.has("Joined in 0.4s (try 1); this PC is 192.168.49.23, the phone is 192.168.49.1")) << log.all();
  EXPECT_TRUE(log.any_contains("Joining \"DIRECT-ab-Pixel\" with wlp2s0 (was on \"wifi-")) << log.all();
  EXPECT_FALSE(log.any_contains("Home")) << "other networks appear only hidden";
}

TEST_F(Joining, FailuresGiveTheirTextsAndLeaveNothingOfOursBehind) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no NetworkManager", [](Rig& t) { t.nm->is_running = false; },
       "!NetworkManager isn't running, so Quillimar can't use Wi-Fi."},
      {"the service went away",
       [](Rig& t) { t.nm->devices_error = BusError{"org.freedesktop.DBus.Error.ServiceUnknown", "gone"}; },
       "!NetworkManager isn't running, so Quillimar can't use Wi-Fi."},
      {"no Wi-Fi device", [](Rig& t) { t.nm->devices.clear(); }, "this PC has no Wi-Fi adapter"},
      {"2.4 GHz device, 5 GHz phone",
       [](Rig& t) {
         t.phone.frequency = 5180;
         t.nm->devices[0].capabilities = capability::bands_known | capability::band_2ghz;
       },
       "!The Wi-Fi network of Pixel uses 5 GHz, which this PC's Wi-Fi can't use."},
      {"polkit refuses the connection", [](Rig& t) { t.nm->add_error = denied; },
       "!Quillimar isn't allowed to change the Wi-Fi settings."},
      {"NetworkManager refuses the connection",
       [](Rig& t) {
         t.nm->add_error = BusError{"org.freedesktop.NetworkManager.Settings.InvalidConnection",
                                    "802-11-wireless.ssid: property is too long. "};
       },
       "NetworkManager said: 802-11-wireless.ssid: property is too long"},
      {"polkit refuses the activation", [](Rig& t) { t.nm->activate_error = [](const ObjectPath&) { return denied; }; },
       "!Quillimar isn't allowed to change the Wi-Fi settings."},
      {"activation refused",
       [](Rig& t) {
         t.nm->activate_error = [](const ObjectPath& c) -> std::optional<BusError> {
           if (c == home_path) return std::nullopt;
           return BusError{"org.freedesktop.NetworkManager.UnknownDevice", "No suitable device found."};
         };
       },
       "NetworkManager said: No suitable device found"},
      {"never comes up", [](Rig& t) { t.state_is(device_state::failed, 53); },
       "NetworkManager said: the phone's network didn't come up (reason 53)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig t;
    c.arrange(t);
    EXPECT_EQ(t.network().join(t.phone).error, c.error);
    EXPECT_EQ(t.nm->ours_left(), std::vector<std::string>{});
    EXPECT_TRUE(t.back_home());
  }
}

TEST_F(Joining, AsksPolkitOnceAndOtherRefusalsFourTimesTwoSecondsApart) {
  nm->activate_error = [](const ObjectPath& c) -> std::optional<BusError> {
    if (c == home_path) return std::nullopt;
    return BusError{"org.freedesktop.NetworkManager.ConnectionActivationFailed", "busy"};
  };
  network().join(phone);
  EXPECT_EQ(std::count(nm->activated.begin(), nm->activated.end(), nm->activated.front()), 4);
  EXPECT_EQ(std::count(pace.sleeps.begin(), pace.sleeps.end(), Duration(2s)), 4);

  Rig refused;
  refused.nm->activate_error = [](const ObjectPath&) { return denied; };
  refused.network().join(refused.phone);
  EXPECT_EQ(refused.nm->activated.size(), 1u);
}

TEST_F(Joining, EachTryWaitsFifteenSecondsThenLooksForTheNetworkAgain) {
  state_is(device_state::prepare);
  network().join(phone);
  EXPECT_EQ(std::count(nm->activated.begin(), nm->activated.end(), nm->activated.front()), 4);
  EXPECT_TRUE(log.any_contains("try 1 didn't finish in 15.2 s; trying again")) << log.all();
  EXPECT_TRUE(log.any_contains("try 4 didn't finish in 15.2 s; trying again")) << log.all();
}

TEST_F(Joining, DisconnectsEndATryOnlyAfterProgressOrFiveSeconds) {
  struct Case {
    std::uint32_t first;
    const char* ended;
  };
  // Disconnected from the start: the try waits for 5 s to pass; after preparing, the third
  // disconnect in a row ends it.
  for (const Case& c : {Case{device_state::disconnected, "try 1 didn't finish in 5.2 s"},
                        Case{device_state::prepare, "try 1 didn't finish in 2.0 s"}}) {
    Rig t;
    const Duration tries_begin = 300ms;
    t.nm->state = [&t, c, tries_begin] {
      return DeviceState{t.pace.since_start() < tries_begin + 900ms ? c.first : device_state::disconnected, 0};
    };
    t.network().join(t.phone);
    EXPECT_TRUE(t.log.any_contains(c.ended)) << t.log.all();
  }
}

TEST_F(Joining, ALinkLocalAddressIsNoAddress) {
  nm->ip.addresses = {ip(169, 254, 10, 20)};
  EXPECT_FALSE(network().join(phone).ok());
  EXPECT_TRUE(log.any_contains("try 1 didn't finish in 15.2 s")) << log.all();
}

TEST_F(Joining, ThePhoneIsTheGatewayThenTheCodesAddressThenTheUsualOne) {
  struct Case {
    std::optional<std::uint32_t> gateway, in_code;
    std::uint32_t phone;
  };
  const std::vector<Case> cases = {
      {ip(192, 168, 49, 1), ip(192, 168, 49, 3), ip(192, 168, 49, 1)},
      {{}, ip(192, 168, 49, 3), ip(192, 168, 49, 3)},
      {{}, {}, ip(192, 168, 49, 1)},
  };
  for (const Case& c : cases) {
    Rig t;
    t.nm->ip.gateway = c.gateway;
    t.phone.phone_address = c.in_code;
    EXPECT_EQ(t.network().join(t.phone).address, c.phone);
  }
}

TEST_F(Joining, ANetworkNotListedYetIsTriedAnyway) {
  nm->listed = {{"Home", 2437, 70}};
  EXPECT_TRUE(network().join(phone).ok());
  EXPECT_TRUE(log.has("Join +7200 ms: NetworkManager doesn't list the phone's network yet; trying anyway")) << log.all();
}

TEST_F(Joining, LeavingDeletesOurConnectionAndPutsTheDeviceBackWhereItWas) {
  struct Case {
    const char* what;
    std::optional<ActiveConnection> before;
    bool taken_meanwhile;
    std::string line;  // up to the hidden name, if any
    bool back_home;
  };
  const ActiveConnection ours_before{"/active/9", "/settings/9", "Quillimar DIRECT-zz-Other", ""};
  const std::vector<Case> cases = {
      {"back to the previous network", FakeNetworkManager().on, false,
       "Left the phone's network; reconnecting to \"wifi-", true},
      {"on nothing before", std::nullopt, false, "Left the phone's network", false},
      {"on one of ours before", ours_before, false, "Left the phone's network", false},
      {"another network took the device", FakeNetworkManager().on, true,
       "Left the phone's network; the Wi-Fi adapter is on \"wifi-", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig t;
    t.nm->on = c.before;
    ASSERT_TRUE(t.network().join(t.phone).ok());
    if (c.taken_meanwhile) t.nm->on = ActiveConnection{"/active/8", "/settings/8", "Cafe", ""};
    const std::size_t activations = t.nm->activated.size();
    t.network().leave();
    EXPECT_EQ(t.nm->ours_left(), std::vector<std::string>{});
    EXPECT_TRUE(t.log.any_contains(c.line)) << t.log.all();
    EXPECT_EQ(t.back_home(), c.back_home);
    EXPECT_EQ(t.nm->activated.size(), activations + (c.back_home ? 1 : 0));
  }
}

TEST_F(Joining, ALeaveWithNothingJoinedDoesNothing) {
  network().leave();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(nm->calls.empty());
}

TEST_F(Joining, GuardedJoinNeverTakesTheDeviceFromAnotherNetwork) {
  const engine::AddressResult got = network().join_guarded(phone);
  EXPECT_EQ(got.error.substr(0, 16), "wlp2s0 is on \"wi");
  EXPECT_TRUE(log.any_contains("; not joining the phone's network")) << log.all();
  EXPECT_EQ(std::count(nm->calls.begin(), nm->calls.end(), "add_connection"), 0);
  EXPECT_FALSE(log.any_contains("Home"));
}

TEST_F(Joining, GuardedJoinKeepsTheInternetWhereItIs) {
  nm->on.reset();
  ASSERT_TRUE(network().join_guarded(phone).ok());
  EXPECT_TRUE(setting<bool>(nm->last_added(), "ipv4", "never-default"));
  network().leave();
  EXPECT_EQ(nm->ours_left(), std::vector<std::string>{});
}

TEST_F(Joining, GuardedJoinStopsWhenAnotherNetworkTakesTheDeviceBetweenTries) {
  nm->on.reset();
  state_is(device_state::prepare);
  pace.at(10s, [this] { nm->on = ActiveConnection{"/active/8", "/settings/8", "Cafe", ""}; });
  const engine::AddressResult got = network().join_guarded(phone);
  EXPECT_EQ(got.error.substr(0, 16), "wlp2s0 is on \"wi");
  EXPECT_TRUE(log.any_contains(" by now; not joining the phone's network")) << log.all();
  EXPECT_EQ(nm->ours_left(), std::vector<std::string>{});
}

TEST_F(Joining, GuardedJoinGivesUpWhenLeftMeanwhile) {
  nm->on.reset();
  state_is(device_state::prepare);
  pace.at(5s, [this] { network().leave(); });
  EXPECT_EQ(network().join_guarded(phone).error, "given up");
  EXPECT_TRUE(log.has("Join: given up (this PC left the phone's network meanwhile)")) << log.all();
  EXPECT_EQ(nm->ours_left(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
