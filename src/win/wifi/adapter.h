#pragma once
// What joining, hosting and the adapter facts share: which adapter to use, which network it
// is on, and the IP side of the adapters.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "win/wifi/ip_helper.h"
#include "win/wifi/wlan.h"
#include "win/wifi/wifi_log.h"

namespace quillimar::win::wifi {

struct ChosenAdapter {
  Guid guid;
  std::string description;  // UTF-8
};

// The first ready interface_id that is not a Wi-Fi Direct virtual one (any interface_id when all
// are), else the first such candidate; nothing when Windows lists none.
std::optional<ChosenAdapter> choose_wifi_adapter(Wlan& wlan, WlanHandle handle);

// Which network an adapter is on.
struct OnNoNetwork {};
struct OnOurNetwork {};
struct OnOtherNetwork {
  std::u16string profile;
};
struct NetworkUnknown {
  std::uint32_t code = 0;
};
using AdapterNetwork = std::variant<OnNoNetwork, OnOurNetwork, OnOtherNetwork, NetworkUnknown>;

AdapterNetwork adapter_network(Wlan& wlan, WlanHandle handle, const Guid& interface_id);

// Nothing when the adapter is free for the phone's network; else the refusal text, which
// names the other network only in its hidden form.
std::optional<std::string> check_adapter_free(Wlan& wlan, WlanHandle handle, const ChosenAdapter& adapter,
                                              const WifiLog& log);

// True for the description of a Wi-Fi Direct virtual adapter (letters in any case).
bool names_wifi_direct(std::string_view description);

// True for a profile this PC wrote ("Quillimar " and a network name).
bool is_our_profile(std::u16string_view profile);

// Every adapter's IPv4 side; empty when Windows doesn't say.
std::vector<IpAdapter> list_ip_adapters(IpHelper& ip);

// The route to the internet (towards 1.1.1.1).
Route internet_route(IpHelper& ip);

// An IPv4 address that is not link-local (169.254.x.x).
bool is_routable(std::uint32_t address);

// An adapter that lists ofdm (4) or vht (8) among its first 64 PHY types can use 5 GHz.
bool can_use_five_ghz(const std::vector<std::uint32_t>& phy_types);

// Windows' text for a WLAN reason code and the code in parentheses, or "reason {code}".
std::string describe_wlan_reason(Wlan& wlan, std::uint32_t reason);

// Interface descriptions and profile names come as UTF-16.
std::string utf8_text(std::u16string_view text);

}  // namespace quillimar::win::wifi
