#include "win/wifi/adapter.h"

#include <algorithm>
#include <cstdio>

#include "core/text/utf16.h"
#include "win/wifi/profile_xml.h"

namespace quillimar::win::wifi {

namespace {

constexpr std::uint32_t first_adapters_buffer = 32 * 1024;
constexpr int most_adapter_calls = 4;
// Four equal bytes, so the value reads the same in either byte order.
constexpr std::uint32_t internet_probe = 0x01010101;  // 1.1.1.1

std::string ascii_lower(std::string_view view) {
  // Only A to Z change, so the result does not depend on the locale and multi-byte UTF-8 stays
  // intact.
  std::string text(view);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool off(InterfaceState state) {
  return state == InterfaceState::not_ready || state == InterfaceState::disconnected;
}

}  // namespace

std::string guid_text(const Guid& guid) {
  // The text takes 38 characters and a terminator, which fits in 40.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

std::string utf8_text(std::u16string_view text) { return text::utf8_from_utf16_lossy(text); }

std::optional<ChosenAdapter> choose_wifi_adapter(Wlan& wlan, WlanHandle handle) {
  const auto listed = wlan.interfaces(handle);
  if (!listed.ok() || listed.value.empty()) return std::nullopt;
  // The pointers lead into listed, which must stay alive until the chosen entry has been copied.
  std::vector<const WlanInterface*> candidates;
  for (const WlanInterface& i : listed.value)
    if (!names_wifi_direct(utf8_text(i.description))) candidates.push_back(&i);
  if (candidates.empty())
    for (const WlanInterface& i : listed.value) candidates.push_back(&i);
  // Stands when no candidate is ready, so the caller still gets an adapter.
  const WlanInterface* chosen = candidates.front();
  for (const WlanInterface* i : candidates) {
    if (i->state != InterfaceState::not_ready) {
      chosen = i;
      break;
    }
  }
  return ChosenAdapter{chosen->guid, utf8_text(chosen->description)};
}

bool names_wifi_direct(std::string_view description) {
  return ascii_lower(description).find("wi-fi direct") != std::string::npos;
}

bool is_our_profile(std::u16string_view profile) {
  return utf8_text(profile).starts_with(our_profile_prefix);
}

AdapterNetwork adapter_network(Wlan& wlan, WlanHandle handle, const Guid& interface_id) {
  const auto state = wlan.interface_state(handle, interface_id);
  // A failed state query decides nothing; the connection query below then gives the answer.
  if (state.ok() && off(state.value)) return OnNoNetwork{};
  const auto connection = wlan.current_connection(handle, interface_id);
  // This code means there is no connection, so it must be tested before other errors become
  // NetworkUnknown.
  if (connection.code == error_invalid_state) return OnNoNetwork{};
  if (!connection.ok()) return NetworkUnknown{connection.code};
  // The state is tested again because it can change between the two queries.
  if (off(connection.value.state)) return OnNoNetwork{};
  if (is_our_profile(connection.value.profile_name)) return OnOurNetwork{};
  return OnOtherNetwork{connection.value.profile_name};
}

std::optional<std::string> check_adapter_free(Wlan& wlan, WlanHandle handle, const ChosenAdapter& adapter,
                                              const WifiLog& log) {
  const AdapterNetwork network = adapter_network(wlan, handle, adapter.guid);
  if (const auto* other = std::get_if<OnOtherNetwork>(&network))
    return adapter.description + " is on \"" + log.hide_network_name(utf8_text(other->profile)) + "\"";
  // Not knowing counts as a refusal; only no network or our own leaves the adapter free.
  if (const auto* unknown = std::get_if<NetworkUnknown>(&network))
    return adapter.description + " may be on a network and Windows didn't say which (error " +
           std::to_string(unknown->code) + ")";
  return std::nullopt;
}

std::vector<IpAdapter> list_ip_adapters(IpHelper& ip) {
  std::uint32_t size = first_adapters_buffer;
  for (int call = 0; call < most_adapter_calls; ++call) {
    AdaptersAnswer answer = ip.adapters(size);
    if (answer.code == 0) return std::move(answer.adapters);
    if (answer.code != error_buffer_overflow) break;
    // The list can grow between calls, so the newly wanted size may be too small again; after four
    // calls the result is empty.
    size = answer.size_wanted;
  }
  return {};
}

Route internet_route(IpHelper& ip) { return ip.best_route(internet_probe); }

bool is_routable(std::uint32_t address) { return (address >> 16) != 0xA9FE; }

bool can_use_five_ghz(const std::vector<std::uint32_t>& phy_types) {
  // Type 7 (802.11n) is left out because it exists on both bands and proves nothing about 5 GHz.
  constexpr std::uint32_t ofdm = 4, vht = 8;
  const std::size_t looked_at = std::min<std::size_t>(phy_types.size(), most_phy_types);
  for (std::size_t i = 0; i < looked_at; ++i)
    if (phy_types[i] == ofdm || phy_types[i] == vht) return true;
  return false;
}

std::string describe_wlan_reason(Wlan& wlan, std::uint32_t reason) {
  const std::optional<std::u16string> text = wlan.reason_text(reason);
  if (!text) return "reason " + std::to_string(reason);
  return utf8_text(*text) + " (" + std::to_string(reason) + ")";
}

}  // namespace quillimar::win::wifi
