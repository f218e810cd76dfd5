#include <gtest/gtest.h>

#include <algorithm>

#include "fake_network_manager.h"
#include "linux/network/left_behind.h"

namespace quillimar::linux_desktop::network {
namespace {

using testing::FakeNetworkManager;
using testing::LogLines;

constexpr const char* left_path = "/org/freedesktop/NetworkManager/Settings/7";

bool asked(const FakeNetworkManager& nm, const std::string& call) {
  return std::find(nm.calls.begin(), nm.calls.end(), call) != nm.calls.end();
}

// The device on a connection of ours that no running copy knows of.
void left_up(FakeNetworkManager& nm, const std::string& id) {
  nm.connections[left_path] = {{"connection", {{"id", id}}}};
  nm.on = ActiveConnection{"/org/freedesktop/NetworkManager/ActiveConnection/9", left_path, id};
}

TEST(LeftBehind, AHotspotOrPhonesNetworkOfOursIsTakenDown) {
  for (const char* id : {"Quillimar DIRECT-xy-Quillimar", "Quillimar DIRECT-ab-Pixel"}) {
    FakeNetworkManager nm;
    LogLines log;
    left_up(nm, id);
    take_down_left_behind(nm, log.log());
    EXPECT_EQ(nm.on, std::nullopt) << id;
    EXPECT_TRUE(nm.ours_left().empty()) << id;
    EXPECT_EQ(nm.connections.count(testing::home_path), 1u) << id;
    const std::string hidden = LogLines::hide_network_name(std::string(id).substr(10));
    EXPECT_TRUE(log.has("Wi-Fi: an earlier run left \"" + hidden + "\" up on wlp2s0; taken down")) << log.all();
  }
}

TEST(LeftBehind, TheDevicesOwnNetworkOrNoneIsLeftAlone) {
  FakeNetworkManager on_home;
  FakeNetworkManager on_nothing;
  on_nothing.on.reset();
  FakeNetworkManager no_list;
  no_list.devices_error = BusError{"org.freedesktop.DBus.Error.AccessDenied", "no"};
  for (FakeNetworkManager* nm : {&on_home, &on_nothing, &no_list}) {
    LogLines log;
    take_down_left_behind(*nm, log.log());
    EXPECT_FALSE(asked(*nm, "deactivate"));
    EXPECT_FALSE(asked(*nm, "delete_connection"));
    EXPECT_TRUE(log.lines.empty()) << log.all();
  }
  EXPECT_EQ(on_home.on->id, "Home");
}

// A name that only starts like ours in another case is the person's.
TEST(LeftBehind, OnlyOurExactNamePrefixCounts) {
  FakeNetworkManager nm;
  LogLines log;
  left_up(nm, "quillimar home");
  take_down_left_behind(nm, log.log());
  EXPECT_EQ(nm.on->id, "quillimar home");
  EXPECT_FALSE(asked(nm, "deactivate"));
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
