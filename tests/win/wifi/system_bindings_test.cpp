// The real bindings on a Windows without Wi-Fi (as under Wine): every step fails the way
// the person is told, and answers.
#include <gtest/gtest.h>

#include <mutex>

#include "support/wine.h"
#include "win/os/wifi_bindings.h"
#include "win/wifi/adapter_facts.h"

namespace quillimar::win::wifi {
namespace {

// Collects log lines in memory. The callbacks from log() hold a pointer to this object, so it must
// outlive whatever was given them; as a fixture member it outlives the platform local to each
// test.
struct Lines {
  std::mutex mutex;
  std::vector<std::string> lines;
  WifiLog log() {
    return {[this](std::string line) {
              std::lock_guard lock(mutex);
              // Appended under the lock, so calls from several threads can't corrupt the vector.
              lines.push_back(std::move(line));
            },
            [](std::string_view name) { return "wifi-" + std::string(name.size(), 'x'); }};
  }
};

class SystemBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, since the exact errors below hold only
    // where Wi-Fi is absent.
    if (!quillimar::testing::running_under_wine()) GTEST_SKIP() << "needs a Windows without Wi-Fi, as under Wine";
  }
  Lines lines;
};

TEST_F(SystemBindings, JoiningFindsNoWifiAdapter) {
  const auto platform = make_windows_platform(os::system_wifi_bindings(), lines.log());
  qr::CodeInfo phone;
  phone.network_name = "DIRECT-ab-Pixel";
  phone.passphrase = "secret-passphrase";
  EXPECT_EQ(platform->join_phone_network(phone).error, "this PC has no Wi-Fi adapter");
  EXPECT_EQ(platform->join_for_switch(phone).error, "this PC has no Wi-Fi adapter");
  platform->leave_phone_network();
}

TEST_F(SystemBindings, HostingReportsTheMissingWifiDirectClasses) {
  const auto platform = make_windows_platform(os::system_wifi_bindings(), lines.log());
  const engine::AddressResult hosted = platform->start_hosting("DIRECT-xy-Quillimar", "passphrase1");
  ASSERT_FALSE(hosted.ok());
  // 0x80040154 is COM's "class not registered".
  EXPECT_EQ(hosted.error, "this PC doesn't support Wi-Fi Direct (0x80040154)");
  platform->stop_hosting();
  EXPECT_FALSE(platform->last_device_joined());
  // Checked after stop_hosting(), so a line logged by either the failed start or the stop would
  // fail here.
  EXPECT_TRUE(lines.lines.empty()) << "nothing was up, so nothing stopped";
}

TEST_F(SystemBindings, TheAdapterLineSaysThereIsNone) {
  log_wifi_adapters(*os::system_wlan(), lines.log());
  // Compares the whole vector, so an extra line fails too.
  EXPECT_EQ(lines.lines, std::vector<std::string>{"Wi-Fi adapter: none"});
}

TEST_F(SystemBindings, NoFastSwitchWithoutAnAdapter) {
  const auto platform = make_windows_platform(os::system_wifi_bindings(), lines.log());
  EXPECT_EQ(platform->check_fast(5180), "not-supported");
  // The caller gets the short code; the reason goes only to the log.
  EXPECT_EQ(lines.lines, std::vector<std::string>{"FAST: no Wi-Fi adapter"});
}

}  // namespace
}  // namespace quillimar::win::wifi
