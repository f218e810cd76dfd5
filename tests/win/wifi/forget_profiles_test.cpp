#include "win/wifi/forget_profiles.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace quillimar::win::wifi {
namespace {

using testing::FakeWlan;
using testing::guid_of;

TEST(ForgetProfiles, OnlyOursGoOnEveryInterface) {
  FakeWlan wlan;
  wlan.listed = {{guid_of(1), u"Intel(R) Wi-Fi 6 AX201", InterfaceState::connected},
                 {guid_of(2), u"USB Wi-Fi", InterfaceState::disconnected}};
  // The bare "Quillimar" and the lower-case name are near misses that must stay, so one of these
  // four goes and one of the two below, which makes 2.
  wlan.profiles[1] = {u"Home", u"Quillimar DIRECT-ab-Pixel", u"Quillimar", u"quillimar DIRECT-cd-x"};
  wlan.profiles[2] = {u"Quillimar DIRECT-ef-Phone", u"Office"};
  EXPECT_EQ(forget_our_profiles(wlan), 2);
  EXPECT_EQ(wlan.deleted, (std::vector<std::u16string>{u"Quillimar DIRECT-ab-Pixel", u"Quillimar DIRECT-ef-Phone"}));
  EXPECT_FALSE(wlan.open_handles());
}

TEST(ForgetProfiles, NoWifiServiceIsNothingToDo) {
  FakeWlan wlan;
  wlan.open_code = 1062;  // the WLAN service is not running
  wlan.profiles[1] = {u"Quillimar DIRECT-ab-Pixel"};
  EXPECT_EQ(forget_our_profiles(wlan), 0);
  EXPECT_TRUE(wlan.deleted.empty());
}

}  // namespace
}  // namespace quillimar::win::wifi
