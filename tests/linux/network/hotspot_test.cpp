#include <gtest/gtest.h>

#include <memory>

#include "fake_network_manager.h"
#include "linux/network/hotspot.h"
#include "linux/network/networkmanager_platform.h"
#include "support/stepping_clock.h"

namespace quillimar::linux_desktop::network {
namespace {

using namespace std::chrono_literals;
using quillimar::testing::SteppingClock;
using testing::FakeNetworkManager;
using testing::LogLines;

constexpr const char* name = "DIRECT-xy-Quillimar";

struct Rig {
  Rig() { nm->ip = {{0x0A2A0001}, std::nullopt}; }  // 10.42.0.1
  std::shared_ptr<FakeNetworkManager> nm = std::make_shared<FakeNetworkManager>();
  SteppingClock pace;
  LogLines log;
  Hotspot hotspot{nm, pace, log.log()};
};

class Hosting : public ::testing::Test, public Rig {};

TEST_F(Hosting, StartsAnAccessPointWithTheCodesPassphraseAndTakesItDown) {
  const engine::AddressResult got = hotspot.start(name, "hotspot-passphrase");
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.address, 0x0A2A0001u);
  const ConnectionSettings& added = nm->last_added();
  EXPECT_EQ(std::get<std::string>(added.at("connection").at("id")), "Quillimar DIRECT-xy-Quillimar");
  EXPECT_FALSE(std::get<bool>(added.at("connection").at("autoconnect")));
  EXPECT_EQ(std::get<std::string>(added.at("802-11-wireless").at("mode")), "ap");
  EXPECT_EQ(std::get<std::string>(added.at("802-11-wireless-security").at("psk")), "hotspot-passphrase");
  EXPECT_EQ(std::get<std::string>(added.at("ipv4").at("method")), "shared");
  EXPECT_TRUE(log.has("Hotspot \"DIRECT-xy-Quillimar\" is up, this PC is 10.42.0.1")) << log.all();

  hotspot.stop();
  EXPECT_EQ(nm->ours_left(), std::vector<std::string>{});
  EXPECT_TRUE(log.has("Hotspot stopped"));
  hotspot.stop();
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Hotspot stopped"), 1) << "nothing hosted, no line";
}

TEST_F(Hosting, FailuresGiveTheirTextsAndLeaveNothingOfOursBehind) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"adapter without AP mode", [](Rig& t) { t.nm->devices[0].capabilities = capability::bands_known; },
       "!This computer's Wi-Fi adapter can't make a network of its own."},
      {"no NetworkManager", [](Rig& t) { t.nm->is_running = false; },
       "!NetworkManager isn't running, so Quillimar can't use Wi-Fi."},
      {"polkit refuses",
       [](Rig& t) { t.nm->add_error = BusError{"org.freedesktop.NetworkManager.Settings.PermissionDenied", "no"}; },
       "!Quillimar isn't allowed to change the Wi-Fi settings."},
      {"activation refused",
       [](Rig& t) {
         t.nm->activate_error = [](const ObjectPath&) {
           return BusError{"org.freedesktop.NetworkManager.Device.NotAllowed", "Device is not allowed to host."};
         };
       },
       "NetworkManager said: Device is not allowed to host"},
      {"the device fails", [](Rig& t) { t.nm->state = [] { return DeviceState{device_state::failed, 7}; }; },
       "NetworkManager said: the hotspot didn't start (reason 7)"},
      {"never comes up", [](Rig& t) { t.nm->state = [] { return DeviceState{device_state::prepare, 0}; }; },
       "NetworkManager said: the hotspot didn't start (reason 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig t;
    c.arrange(t);
    EXPECT_EQ(t.hotspot.start(name, "hotspot-passphrase").error, c.error);
    EXPECT_EQ(t.nm->ours_left(), std::vector<std::string>{});
    EXPECT_FALSE(t.log.any_contains("Hotspot"));
  }
}

TEST_F(Hosting, ASecondStartStopsTheFirstHotspotFirst) {
  ASSERT_TRUE(hotspot.start(name, "hotspot-passphrase").ok());
  ASSERT_TRUE(hotspot.start("DIRECT-zw-Quillimar", "hotspot-passphrase").ok());
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[1], "Hotspot stopped");
  EXPECT_EQ(nm->ours_left(), std::vector<std::string>{"Quillimar DIRECT-zw-Quillimar"});
}

TEST_F(Hosting, WithoutAnAddressWithinThreeSecondsTheHotspotIsStillUp) {
  nm->ip.addresses.clear();
  ASSERT_TRUE(hotspot.start(name, "hotspot-passphrase").ok());
  EXPECT_TRUE(log.has("Hotspot \"DIRECT-xy-Quillimar\" is up")) << log.all();
}

TEST(NetworkManagerPlatform, TakesEverythingOfOursDownWhenItGoes) {
  const auto nm = std::make_shared<FakeNetworkManager>();
  SteppingClock pace;
  LogLines log;
  {
    NetworkManagerPlatform platform(nm, log.log(), pace);
    qr::CodeInfo phone;
    phone.network_name = "DIRECT-ab-Pixel";
    phone.passphrase = "secret-passphrase";
    ASSERT_TRUE(platform.join_phone_network(phone).ok());
    ASSERT_TRUE(platform.start_hosting(name, "hotspot-passphrase").ok());
    EXPECT_EQ(nm->ours_left().size(), 2u);
  }
  EXPECT_EQ(nm->ours_left(), std::vector<std::string>{});
  EXPECT_TRUE(log.has("Hotspot stopped")) << log.all();
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
