#include "win/wifi/adapter_facts.h"

#include <algorithm>

#include "win/wifi/adapter.h"
#include "win/wifi/join.h"

namespace quillimar::win::wifi {

namespace {

std::vector<std::uint32_t> first_phy_types(std::vector<std::uint32_t> phy_types) {
  if (phy_types.size() > most_phy_types) phy_types.resize(most_phy_types);
  return phy_types;
}

std::string interface_text(Wlan& wlan, WlanHandle handle, const WlanInterface& interface_id) {
  const auto phys = wlan.phy_types(handle, interface_id.guid);
  // A failed PHY query costs only the bands; the adapter is still listed.
  return "\"" + utf8_text(interface_id.description) + "\", " + (phys.ok() ? bands_text(phys.value) : "bands unknown");
}

}  // namespace

// Types 2 and 5 share a letter, so an adapter listing both shows "b" twice.
std::string_view phy_name(std::uint32_t phy_type) {
  switch (phy_type) {
    case 2: return "b";
    case 4: return "a";
    case 5: return "b";
    case 6: return "g";
    case 7: return "n";
    case 8: return "ac";
    case 10: return "ax";
    case 11: return "be";
    default: return "?";
  }
}

// The types {5, 6, 7, 8} give "2.4 and 5 GHz (802.11 b/g/n/ac)": the order is the adapter's, and 8
// proves 5 GHz.
std::string bands_text(const std::vector<std::uint32_t>& phy_types) {
  const std::vector<std::uint32_t> listed = first_phy_types(phy_types);
  std::string generations;
  for (const std::uint32_t phy : listed) {
    if (!generations.empty()) generations += "/";
    generations += phy_name(phy);
  }
  return std::string(can_use_five_ghz(listed) ? "2.4 and 5 GHz" : "2.4 GHz only") + " (802.11 " + generations + ")";
}

std::string adapter_line(Wlan& wlan) {
  const auto opened = wlan.open();
  if (!opened.ok()) return "Wi-Fi adapter: Windows' Wi-Fi service didn't answer";
  const auto listed = wlan.interfaces(opened.value);
  std::string line = "Wi-Fi adapter: ";
  if (!listed.ok() || listed.value.empty()) {
    line += "none";
  } else {
    for (std::size_t i = 0; i < listed.value.size(); ++i)
      line += (i ? "; " : "") + interface_text(wlan, opened.value, listed.value[i]);
  }
  wlan.close(opened.value);
  return line;
}

std::optional<std::string> check_fast(Wlan& wlan, std::optional<int> connected_devices, std::uint32_t frequency_mhz,
                                      const WifiLog& log) {
  // Tested before the handle is opened, so this return has nothing to close. One device, or no
  // hosted network, passes.
  if (connected_devices && *connected_devices >= 2) {
    log.write("FAST: " + std::to_string(*connected_devices) +
              " devices are on this PC's own network; leaving it would cut off the others");
    return "busy";
  }
  const auto opened = wlan.open();
  if (!opened.ok()) {
    log.write("FAST: Windows' Wi-Fi service didn't answer (" + std::to_string(opened.code) + ")");
    return "not-supported";
  }
  const WlanHandle handle = opened.value;
  // Each return from here on must go through this, or the handle stays open.
  const auto answer = [&](std::string line, std::optional<std::string> refusal) {
    wlan.close(handle);
    log.write(std::move(line));
    return refusal;
  };
  const std::optional<ChosenAdapter> adapter = choose_wifi_adapter(wlan, handle);
  if (!adapter) return answer("FAST: no Wi-Fi adapter", "not-supported");
  if (auto busy = check_adapter_free(wlan, handle, *adapter, log))
    return answer("FAST: " + *busy + "; it stays there", "wifi-in-use");
  const auto phys = wlan.phy_types(handle, adapter->guid);
  // A failed or empty PHY list is unknown rather than a no, so it does not refuse below.
  const bool listed = phys.ok() && !phys.value.empty();
  const bool five_ghz = listed && can_use_five_ghz(phys.value);
  // A frequency of 0 is treated as possibly 5 GHz: types {6, 7} with 0 are refused, while an empty
  // list passes.
  if (listed && !five_ghz && (frequency_mhz == 0 || frequency_mhz > five_ghz_above_mhz))
    return answer("FAST: " + adapter->description + " can't use 5 GHz", "no-5ghz");
  return answer("FAST: " + adapter->description + " is on no other network" + (five_ghz ? " and can use 5 GHz" : ""),
                std::nullopt);
}

}  // namespace quillimar::win::wifi
