#include <gtest/gtest.h>

#include <algorithm>

#include "fake_network_manager.h"
#include "linux/network/left_behind.h"

namespace quillimar::linux_desktop::network {
namespace {

using testing::FakeNetworkManager;
using testing::LogLines;

constexpr const char* left_path = "/org/freedesktop/NetworkManager/Settings/7";
constexpr const char* left_uuid = "0b3a5a8e-53cf-4d55-9a3e-6f1c2b7d9e10";

bool asked(const FakeNetworkManager& nm, const std::string& call) {
  return std::find(nm.calls.begin(), nm.calls.end(), call) != nm.calls.end();
}

// The device on a connection that no running copy knows of.
void left_up(FakeNetworkManager& nm, const std::string& id, const std::string& uuid) {
  nm.connections[left_path] = {{"connection", {{"id", id}, {"uuid", uuid}}}};
  nm.on = ActiveConnection{"/org/freedesktop/NetworkManager/ActiveConnection/9", left_path, id, uuid};
}

TEST(LeftBehind, AHotspotOrPhonesNetworkAnEarlierRunNotedIsTakenDown) {
  for (const char* id : {"Quillimar DIRECT-xy-Quillimar", "Quillimar DIRECT-ab-Pixel"}) {
    FakeNetworkManager nm;
    LogLines log;
    left_up(nm, id, left_uuid);
    const std::vector<std::string> noted = {"e4d9a3c1-0000-4000-8000-000000000001", left_uuid};
    // The other one is on no device, which every device said: nothing left of either.
    EXPECT_EQ(take_down_left_behind(nm, noted, log.log()), noted) << id;
    EXPECT_EQ(nm.on, std::nullopt) << id;
    EXPECT_TRUE(nm.ours_left().empty()) << id;
    EXPECT_EQ(nm.connections.count(testing::home_path), 1u) << id;
    const std::string hidden = LogLines::hide_network_name(std::string(id).substr(10));
    EXPECT_TRUE(log.has("Wi-Fi: an earlier run left \"" + hidden + "\" up on wlp2s0; taken down")) << log.all();
  }
}

// A connection nobody noted is the person's, whatever its name, as is the device on none.
TEST(LeftBehind, WhatNoRunNotedIsLeftAlone) {
  FakeNetworkManager named_like_ours;
  left_up(named_like_ours, "Quillimar Office", "5f2c8d9a-7b1e-4c3d-8e9f-0a1b2c3d4e5f");
  FakeNetworkManager on_home;
  FakeNetworkManager on_nothing;
  on_nothing.on.reset();
  FakeNetworkManager no_list;
  no_list.devices_error = BusError{"org.freedesktop.DBus.Error.AccessDenied", "no"};
  for (FakeNetworkManager* nm : {&named_like_ours, &on_home, &on_nothing, &no_list}) {
    LogLines log;
    const auto settled = take_down_left_behind(*nm, {left_uuid}, log.log());
    // Without the list of devices nobody knows where it is: it stays noted.
    EXPECT_EQ(settled.empty(), nm == &no_list);
    EXPECT_FALSE(asked(*nm, "deactivate"));
    EXPECT_FALSE(asked(*nm, "delete_connection"));
    EXPECT_TRUE(log.lines.empty()) << log.all();
  }
  EXPECT_EQ(named_like_ours.on->id, "Quillimar Office");
  EXPECT_EQ(on_home.on->id, "Home");
}

// What NetworkManager would not take down stays noted for the next copy; one taken down but not
// deleted is off the device, which is what mattered.
TEST(LeftBehind, OnlyWhatIsTakenDownIsSettled) {
  FakeNetworkManager refused;
  left_up(refused, "Quillimar DIRECT-xy-Quillimar", left_uuid);
  refused.deactivate_error = BusError{"org.freedesktop.NetworkManager.PermissionDenied", "Not authorized"};
  LogLines refused_log;
  EXPECT_TRUE(take_down_left_behind(refused, {left_uuid}, refused_log.log()).empty());
  EXPECT_EQ(refused.on->uuid, left_uuid);
  EXPECT_TRUE(refused_log.any_contains("NetworkManager didn't take it down: Not authorized")) << refused_log.all();

  FakeNetworkManager kept;
  left_up(kept, "Quillimar DIRECT-xy-Quillimar", left_uuid);
  kept.delete_error = BusError{"org.freedesktop.NetworkManager.Settings.Connection.Failed", "busy"};
  LogLines kept_log;
  EXPECT_EQ(take_down_left_behind(kept, {left_uuid}, kept_log.log()), std::vector<std::string>{left_uuid});
  EXPECT_EQ(kept.on, std::nullopt);
  EXPECT_TRUE(kept_log.any_contains("taken down, but NetworkManager didn't delete it: busy")) << kept_log.all();
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
