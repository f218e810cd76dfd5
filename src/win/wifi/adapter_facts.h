#pragma once
// What this PC's Wi-Fi hardware can do: the adapter line at start, and whether the PC may
// move to the phone's 5 GHz network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/wifi/wifi_log.h"
#include "win/wifi/wlan.h"

namespace quillimar::win::wifi {

// The 802.11 generation letter of a dot11_phy_type ("b", "a", "g", "n", "ac", "ax", "be"; "?").
std::string_view phy_name(std::uint32_t phy_type);

// "2.4 and 5 GHz (802.11 b/g/n/a/ac/ax)", "2.4 GHz only (802.11 b/g/n)".
std::string bands_text(const std::vector<std::uint32_t>& phy_types);

// "Wi-Fi adapter: " and every WLAN interface_id with its bands, or why there are none.
std::string adapter_line(Wlan& wlan);

// Nothing when this PC may switch to the phone's network on this frequency (0: not given),
// else "busy", "not-supported", "wifi-in-use" or "no-5ghz". connected_devices: how many
// devices are on this PC's own network, nothing while it hosts none. Logs one line.
std::optional<std::string> check_fast(Wlan& wlan, std::optional<int> connected_devices, std::uint32_t frequency_mhz,
                                      const WifiLog& log);

}  // namespace quillimar::win::wifi
