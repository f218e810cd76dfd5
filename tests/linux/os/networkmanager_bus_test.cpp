#include <gtest/gtest.h>

#include <memory>

#include "linux/network/adapter_facts.h"
#include "linux/network/networkmanager_platform.h"
#include "linux/os/networkmanager_bus.h"
#include "stand_in.h"
#include "support/temp_dir.h"

namespace quillimar::linux_desktop::os {
namespace {

using testing::private_bus_address;
using testing::StandIn;

constexpr const char* home = "/org/freedesktop/NetworkManager/Settings/home";
constexpr std::uint32_t phone_address = 0xC0A83101;  // 192.168.49.1
constexpr std::uint32_t hotspot_address = 0x0A2A0001;  // 10.42.0.1
const std::string not_allowed = "!Quillimar isn't allowed to change the Wi-Fi settings.";

class OverTheBus : public ::testing::Test {
 protected:
  OverTheBus() {
    phone.network_name = "DIRECT-ab-Pixel";
    phone.passphrase = "secret-passphrase";
  }
  std::unique_ptr<network::NetworkManagerPlatform> platform() {
    return std::make_unique<network::NetworkManagerPlatform>(bus, log());
  }
  network::NetworkLog log() {
    return {[this](std::string line) { lines += line + "\n"; }, [](std::string_view) { return std::string("wifi-x"); }};
  }
  std::string device_is_on() {
    const auto on = bus->active_connection("/org/freedesktop/NetworkManager/Devices/wlan0");
    return on.ok() && on.value ? on.value->id : std::string();
  }

  quillimar::testing::TempDir dir;
  std::shared_ptr<NetworkManagerBus> bus = NetworkManagerBus::at_address(private_bus_address());
  qr::CodeInfo phone;
  std::string lines;
};

TEST_F(OverTheBus, JoinsThePhoneAndGoesBackToTheHomeNetwork) {
  StandIn nm(dir.path() / "calls.log");
  const auto p = platform();
  const engine::AddressResult got = p->join_phone_network(phone);
  ASSERT_TRUE(got.ok()) << got.error << "\n" << lines;
  EXPECT_EQ(got.address, phone_address);
  EXPECT_EQ(device_is_on(), "Quillimar DIRECT-ab-Pixel");
  EXPECT_EQ(nm.connections().size(), 2u);
  const std::string calls = nm.calls();
  EXPECT_NE(calls.find("AddConnectionUnsaved"), std::string::npos) << calls;
  EXPECT_NE(calls.find("\"autoconnect\": False"), std::string::npos) << calls;
  EXPECT_NE(calls.find("\"psk\": \"secret-passphrase\""), std::string::npos) << calls;
  EXPECT_NE(lines.find("NetworkManager lists the phone's network (5180 MHz, 81%)"), std::string::npos) << lines;

  p->leave_phone_network();
  EXPECT_EQ(nm.connections(), std::vector<std::string>{home});
  EXPECT_EQ(device_is_on(), "Home");
  EXPECT_NE(lines.find("Left the phone's network; reconnecting to \"wifi-x\" (ok)"), std::string::npos) << lines;
}

TEST_F(OverTheBus, HostsAndTakesTheHotspotDown) {
  StandIn nm(dir.path() / "calls.log");
  const auto p = platform();
  const engine::AddressResult got = p->start_hosting("DIRECT-xy-Quillimar", "hotspot-passphrase");
  ASSERT_TRUE(got.ok()) << got.error << "\n" << lines;
  EXPECT_EQ(got.address, hotspot_address);
  EXPECT_EQ(device_is_on(), "Quillimar DIRECT-xy-Quillimar");
  EXPECT_NE(nm.calls().find("\"mode\": \"ap\""), std::string::npos) << nm.calls();
  p->stop_hosting();
  EXPECT_EQ(nm.connections(), std::vector<std::string>{home});
}

TEST_F(OverTheBus, NothingOfOursOutlivesThePlatform) {
  StandIn nm(dir.path() / "calls.log");
  {
    const auto p = platform();
    ASSERT_TRUE(p->join_phone_network(phone).ok()) << lines;
    ASSERT_TRUE(p->start_hosting("DIRECT-xy-Quillimar", "hotspot-passphrase").ok()) << lines;
    EXPECT_EQ(nm.connections().size(), 3u);
  }
  EXPECT_EQ(nm.connections(), std::vector<std::string>{home});
}

TEST_F(OverTheBus, PolkitsRefusalLeavesNothingBehind) {
  StandIn nm(dir.path() / "calls.log", R"({"refuse": true})");
  const auto p = platform();
  EXPECT_EQ(p->join_phone_network(phone).error, not_allowed);
  EXPECT_EQ(p->start_hosting("DIRECT-xy-Quillimar", "hotspot-passphrase").error, not_allowed);
  EXPECT_EQ(nm.connections(), std::vector<std::string>{home});
  EXPECT_EQ(device_is_on(), "Home");
}

TEST_F(OverTheBus, AnAdapterWithoutAccessPointModeCannotHost) {
  StandIn nm(dir.path() / "calls.log", R"({"capabilities": 1855})");  // 0x73f: all but AP mode
  EXPECT_EQ(platform()->start_hosting("DIRECT-xy-Quillimar", "hotspot-passphrase").error,
            "!This computer's Wi-Fi adapter can't make a network of its own.");
  EXPECT_EQ(nm.connections(), std::vector<std::string>{home});
}

TEST_F(OverTheBus, AdapterFactsComeFromTheDevicesCapabilities) {
  StandIn nm(dir.path() / "calls.log", R"({"capabilities": 831})");  // 0x33f: 2.4 GHz, no AP mode
  EXPECT_EQ(network::adapter_line(*bus), "Wi-Fi adapter: \"wlp2s0\", 2.4 GHz only, can't host a network");
  EXPECT_EQ(platform()->check_fast(5180), "wifi-in-use");  // on the home network
}

TEST_F(OverTheBus, WithoutNetworkManagerEveryOperationSaysSo) {
  const std::string missing = "!NetworkManager isn't running, so Quillimar can't use Wi-Fi.";
  const auto p = platform();
  EXPECT_FALSE(bus->running());
  EXPECT_EQ(p->join_phone_network(phone).error, missing);
  EXPECT_EQ(p->start_hosting("DIRECT-xy-Quillimar", "hotspot-passphrase").error, missing);
  EXPECT_EQ(p->check_fast(5180), "not-supported");
  EXPECT_EQ(network::adapter_line(*bus), "Wi-Fi adapter: NetworkManager isn't running");
}

}  // namespace
}  // namespace quillimar::linux_desktop::os
