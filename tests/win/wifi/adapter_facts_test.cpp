#include <gtest/gtest.h>

#include "fakes.h"
#include "win/wifi/adapter.h"
#include "win/wifi/adapter_facts.h"
#include "win/wifi/windows_error.h"

namespace quillimar::win::wifi {
namespace {

using testing::FakeIp;
using testing::FakeWlan;
using testing::guid_of;
using testing::LogLines;

// The names follow the order of the PHY codes and may repeat: 2 and 5 both give "b". Both rows
// with 5 GHz hold 4 (a) and 8 (ac); 7 (n) or 11 (be) doesn't prove 5 GHz, and unknown codes become
// "?".
TEST(AdapterLine, DescribesEveryInterfacesBands) {
  struct Case {
    const char* what;
    // A failed query, {50, {}}, and a successful empty one, {0, {}}, are different cases: the
    // first gives "bands unknown", the second "2.4 GHz only".
    WlanAnswer<std::vector<std::uint32_t>> phys;
    std::string bands;
  };
  const std::vector<Case> cases = {
      {"2.4 GHz only", {0, {5, 6, 7}}, "2.4 GHz only (802.11 b/g/n)"},
      {"dual band", {0, {2, 4, 5, 6, 7, 8}}, "2.4 and 5 GHz (802.11 b/a/b/g/n/ac)"},
      {"802.11ax", {0, {5, 6, 7, 4, 8, 10}}, "2.4 and 5 GHz (802.11 b/g/n/a/ac/ax)"},
      {"802.11be and unknown kinds", {0, {3, 9, 11, 42}}, "2.4 GHz only (802.11 ?/?/be/?)"},
      {"no PHY types", {0, {}}, "2.4 GHz only (802.11 )"},
      {"capability unknown", {50, {}}, "bands unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWlan wlan;
    wlan.phys[1] = c.phys;
    EXPECT_EQ(adapter_line(wlan), "Wi-Fi adapter: \"Intel(R) Wi-Fi 6 AX201\", " + c.bands);
    // The handle opened for the query must be closed again whatever the answer was.
    EXPECT_FALSE(wlan.open_handles());
  }
}

TEST(AdapterLine, NamesEveryInterfaceOrSaysThereIsNone) {
  FakeWlan wlan;
  // An adapter that isn't ready is still described, in the order Windows lists them.
  wlan.listed.push_back({guid_of(2), u"Microsoft Wi-Fi Direct Virtual Adapter", InterfaceState::not_ready});
  wlan.phys[2] = {0, {6, 7}};
  EXPECT_EQ(adapter_line(wlan),
            "Wi-Fi adapter: \"Intel(R) Wi-Fi 6 AX201\", 2.4 and 5 GHz (802.11 b/g/n/a/ac/ax); "
            "\"Microsoft Wi-Fi Direct Virtual Adapter\", 2.4 GHz only (802.11 g/n)");
  wlan.listed.clear();
  EXPECT_EQ(adapter_line(wlan), "Wi-Fi adapter: none");
  // The list is still empty here, so this shows that a service that can't be opened isn't reported
  // as "none".
  wlan.open_code = 1062;
  EXPECT_EQ(adapter_line(wlan), "Wi-Fi adapter: Windows' Wi-Fi service didn't answer");
}

TEST(ChoosingTheAdapter, PrefersAReadyAdapterThatIsNotAWifiDirectOne) {
  struct Case {
    std::vector<WlanInterface> listed;
    std::optional<std::uint32_t> chosen;
  };
  // Capitals, unlike the name in the test above, so that recognising such an adapter can't depend
  // on letter case.
  const auto direct = [](std::uint32_t n, InterfaceState s) {
    return WlanInterface{guid_of(n), u"Microsoft WI-FI DIRECT Virtual Adapter", s};
  };
  const auto card = [](std::uint32_t n, InterfaceState s) { return WlanInterface{guid_of(n), u"Realtek 8822CE", s}; };
  // Being ready counts for more than being a real card, but among ready adapters the card wins: a
  // disconnected card beats a connected Wi-Fi Direct one. When none is ready the first card is
  // still chosen, and only an empty list gives no adapter.
  const std::vector<Case> cases = {
      {{direct(1, InterfaceState::connected), card(2, InterfaceState::disconnected)}, 2},
      {{card(1, InterfaceState::not_ready), card(2, InterfaceState::disconnected)}, 2},
      {{card(1, InterfaceState::not_ready), card(2, InterfaceState::not_ready)}, 1},
      {{direct(1, InterfaceState::not_ready), direct(2, InterfaceState::connected)}, 2},
      {{}, {}},
  };
  for (const Case& c : cases) {
    FakeWlan wlan;
    wlan.listed = c.listed;
    // The fake ignores the handle, so any number will do.
    const auto chosen = choose_wifi_adapter(wlan, 1);
    EXPECT_EQ(chosen ? std::optional(chosen->guid.data1) : std::nullopt, c.chosen);
  }
}

TEST(CheckFast, AnswersAndLogs) {
  struct Case {
    const char* what;
    std::function<void(FakeWlan&)> arrange;
    std::optional<int> devices;
    std::uint32_t frequency;
    std::optional<std::string> refusal;
    std::string line;
  };
  const auto two_four = [](FakeWlan& w) { w.phys[1] = {0, {5, 6, 7}}; };
  const std::string card = "Intel(R) Wi-Fi 6 AX201";
  // Frequency 0 (not given) is treated as needing 5 GHz, and so is anything above 4900 MHz: a 2.4
  // GHz adapter passes at 4900 and is refused at 4901. When the bands are unknown or the PHY list
  // is empty the answer isn't a refusal; the log line just leaves out "and can use 5 GHz".
  const std::vector<Case> cases = {
      {"two devices on this PC's network", [](FakeWlan&) {}, 2, 5180, "busy",
       "FAST: 2 devices are on this PC's own network; leaving it would cut off the others"},
      {"one device", [](FakeWlan&) {}, 1, 5180, {}, "FAST: " + card + " is on no other network and can use 5 GHz"},
      {"service down", [](FakeWlan& w) { w.open_code = 1062; }, {}, 5180, "not-supported",
       "FAST: Windows' Wi-Fi service didn't answer (1062)"},
      {"no adapter", [](FakeWlan& w) { w.listed.clear(); }, {}, 5180, "not-supported", "FAST: no Wi-Fi adapter"},
      {"adapter in use", [](FakeWlan& w) { w.connection = {0, {InterfaceState::connected, u"Office"}}; }, {}, 5180,
       "wifi-in-use", "FAST: " + card + " is on \"wifi-"},
      {"2.4 GHz, frequency not given", two_four, {}, 0, "no-5ghz", "FAST: " + card + " can't use 5 GHz"},
      {"2.4 GHz, 2437 MHz", two_four, {}, 2437, {}, "FAST: " + card + " is on no other network"},
      {"2.4 GHz, 4900 MHz", two_four, {}, 4900, {}, "FAST: " + card + " is on no other network"},
      {"2.4 GHz, 4901 MHz", two_four, {}, 4901, "no-5ghz", "FAST: " + card + " can't use 5 GHz"},
      {"capability unknown", [](FakeWlan& w) { w.phys[1] = {50, {}}; }, {}, 5180, {},
       "FAST: " + card + " is on no other network"},
      {"no PHY types", [](FakeWlan& w) { w.phys[1] = {0, {}}; }, {}, 0, {}, "FAST: " + card + " is on no other network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWlan wlan;
    // Rows that keep this connection are expected to be "on no other network", so a profile named
    // like this counts as the program's own. It is set before arrange, which may replace it.
    wlan.connection = {0, {InterfaceState::connected, u"Quillimar DIRECT-ab-Pixel"}};
    LogLines log;
    c.arrange(wlan);
    EXPECT_EQ(check_fast(wlan, c.devices, c.frequency, log.log()), c.refusal);
    // Exactly one line per check, whether refused or not; the ASSERT also protects lines[0] below.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].substr(0, c.line.size()), c.line);
    // A hidden network name starts with "wifi-" and goes on with text made from a salt, so that
    // row gives only the start of its line. The other rows must match to the end.
    if (c.line.find("wifi-") == std::string::npos) {
      EXPECT_EQ(log.lines[0], c.line);
    }
    EXPECT_FALSE(wlan.open_handles());
  }
}

TEST(IpAdapters, AsksAgainWithTheSizeWindowsWantsAtMostFourTimes) {
  FakeIp ip;
  ip.adapters_listed = {IpAdapter{"{a}", "Wi-Fi", 3, {}, {}, {}}};
  // 111 is Windows' "buffer too small" code, followed by the size it wants. Asking with 32768
  // brings 70000, asking with that brings 90000, and the third call finds the script used up and
  // succeeds.
  ip.scripted = {{111, 70000, {}}, {111, 90000, {}}};
  EXPECT_EQ(list_ip_adapters(ip).size(), 1u);
  EXPECT_EQ(ip.sizes_asked, (std::vector<std::uint32_t>{32768, 70000, 90000}));
  ip.sizes_asked.clear();
  // A fifth call would find the script empty and return the adapter, so the empty list shows that
  // it stops after four.
  ip.scripted = {{111, 1, {}}, {111, 2, {}}, {111, 3, {}}, {111, 4, {}}};
  EXPECT_TRUE(list_ip_adapters(ip).empty());
  EXPECT_EQ(ip.sizes_asked.size(), 4u);
  // Any other code ends the attempt at once; a retry would have succeeded and returned the
  // adapter.
  ip.scripted = {{8, 0, {}}};
  EXPECT_TRUE(list_ip_adapters(ip).empty());
}

TEST(WindowsErrors, DescribedAsPeopleSeeThem) {
  const WindowsMessage message = [](std::uint32_t code) -> std::string {
    // System messages end in a full stop and line break, which must go before the code is added in
    // brackets.
    if (code == 0x80070005) return "Access is denied. \r\n";
    if (code == 0x8000000E) return "A method was called at an unexpected time...";
    return "";
  };
  // The message function has no text for this code, so the wording comes from
  // describe_windows_error itself.
  EXPECT_EQ(describe_windows_error(0x80040154, message), "this PC doesn't support Wi-Fi Direct (0x80040154)");
  EXPECT_EQ(describe_windows_error(0x80070005, message), "Access is denied (0x80070005)");
  EXPECT_EQ(describe_windows_error(0x8000000E, message), "A method was called at an unexpected time (0x8000000E)");
  EXPECT_EQ(describe_windows_error(0x0000007E, message), "error 0x0000007E");
}

TEST(Guids, WrittenAsWindowsNamesAdapters) {
  // The last eight bytes are split two and six, and each part keeps its leading zeros: 0x00ef
  // becomes 00EF.
  EXPECT_EQ(guid_text(Guid{0xa1b2c3d4, 0x00ef, 0x1a2b, {0, 1, 0xab, 0xcd, 0xef, 0x10, 0x20, 0x30}}),
            "{A1B2C3D4-00EF-1A2B-0001-ABCDEF102030}");
}

}  // namespace
}  // namespace quillimar::win::wifi
