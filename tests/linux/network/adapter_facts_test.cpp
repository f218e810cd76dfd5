#include <gtest/gtest.h>

#include "fake_network_manager.h"
#include "linux/network/adapter_facts.h"

namespace quillimar::linux_desktop::network {
namespace {

using testing::FakeNetworkManager;
using testing::LogLines;

constexpr std::uint32_t both_bands = capability::bands_known | capability::band_2ghz | capability::band_5ghz;
constexpr std::uint32_t two_four_only = capability::bands_known | capability::band_2ghz;

TEST(AdapterLine, ListsEveryDeviceWithItsBandsAndWhetherItCanHost) {
  FakeNetworkManager nm;
  nm.devices = {{"/d/1", "wlp2s0", 100, both_bands | capability::access_point},
                {"/d/2", "wlx00c0ca", 30, two_four_only},
                {"/d/3", "wlan9", 20, capability::access_point},
                {"/d/4", "wlan5", 30, capability::bands_known | capability::band_5ghz}};
  EXPECT_EQ(adapter_line(nm),
            "Wi-Fi adapter: \"wlp2s0\", 2.4 and 5 GHz, can host a network; \"wlx00c0ca\", 2.4 GHz only, can't host a "
            "network; \"wlan9\", bands unknown, can host a network; \"wlan5\", 5 GHz only, can't host a network");
  nm.devices.clear();
  EXPECT_EQ(adapter_line(nm), "Wi-Fi adapter: none");
  nm.is_running = false;
  EXPECT_EQ(adapter_line(nm), "Wi-Fi adapter: NetworkManager isn't running");
}

TEST(CheckFast, AnswersFromTheDevicesCapabilitiesAndWhatItIsOn) {
  struct Case {
    const char* what;
    std::uint32_t capabilities;
    std::uint32_t frequency;
    bool on_other, running, has_device;
    std::optional<std::string> answer;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"5 GHz device", both_bands, 5180, false, true, true, std::nullopt,
       "FAST: wlp2s0 is on no other network and can use 5 GHz"},
      {"2.4 GHz only, no frequency", two_four_only, 0, false, true, true, "no-5ghz", "FAST: wlp2s0 can't use 5 GHz"},
      {"2.4 GHz only, 2437 MHz", two_four_only, 2437, false, true, true, std::nullopt,
       "FAST: wlp2s0 is on no other network"},
      {"4900 MHz counts as 2.4 GHz", two_four_only, 4900, false, true, true, std::nullopt,
       "FAST: wlp2s0 is on no other network"},
      {"4901 MHz counts as 5 GHz", two_four_only, 4901, false, true, true, "no-5ghz", "FAST: wlp2s0 can't use 5 GHz"},
      {"bands unknown", 0, 5180, false, true, true, std::nullopt, "FAST: wlp2s0 is on no other network"},
      {"on another network", both_bands, 5180, true, true, true, "wifi-in-use", "FAST: wlp2s0 is on \"wifi-"},
      {"no NetworkManager", both_bands, 5180, false, false, true, "not-supported", "FAST: NetworkManager isn't running"},
      {"no device", both_bands, 5180, false, true, false, "not-supported", "FAST: no Wi-Fi adapter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNetworkManager nm;
    LogLines log;
    nm.devices[0].capabilities = c.capabilities;
    if (!c.on_other) nm.on = ActiveConnection{"/a/1", "/s/1", "Quillimar DIRECT-xy-Quillimar", ""};
    nm.is_running = c.running;
    if (!c.has_device) nm.devices.clear();
    EXPECT_EQ(check_fast(nm, c.frequency, log.log()), c.answer);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].substr(0, c.line.size()), c.line);
  }
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
