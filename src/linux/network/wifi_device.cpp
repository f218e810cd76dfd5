#include "linux/network/wifi_device.h"

#include <algorithm>

#include "core/i18n/i18n.h"
#include "linux/network/bus_errors.h"
#include "linux/network/connection_settings.h"

namespace quillimar::linux_desktop::network {

ChosenDevice choose_wifi_device(NetworkManager& nm) {
  if (!nm.running()) return {std::nullopt, no_networkmanager_text()};
  const auto listed = nm.wifi_devices();
  if (!listed.ok()) return {std::nullopt, error_text(*listed.error)};
  if (listed.value.empty()) return {std::nullopt, std::string(i18n::text_for("win_no_wifi"))};
  const auto ready = std::find_if(listed.value.begin(), listed.value.end(),
                                  [](const WifiDevice& d) { return d.state > device_state::unavailable; });
  return {ready != listed.value.end() ? *ready : listed.value.front(), {}};
}

std::optional<std::string> check_device_free(NetworkManager& nm, const WifiDevice& device, const NetworkLog& log) {
  const auto on = nm.active_connection(device.path);
  if (!on.ok())
    return device.interface_name + " may be on a network and NetworkManager didn't say which (" + on.error->name + ")";
  if (!on.value || nm.made_by_us(*on.value)) return std::nullopt;
  return device.interface_name + " is on \"" + log.hide_network_name(on.value->id) + "\"";
}

bool known_without_five_ghz(std::uint32_t capabilities) {
  return (capabilities & capability::bands_known) && !(capabilities & capability::band_5ghz);
}

bool known_with_five_ghz(std::uint32_t capabilities) {
  return (capabilities & capability::bands_known) && (capabilities & capability::band_5ghz);
}

bool is_routable(std::uint32_t address) { return (address >> 16) != 0xA9FE; }

std::optional<std::uint32_t> first_routable(const Ipv4& ip) {
  const auto found = std::find_if(ip.addresses.begin(), ip.addresses.end(), is_routable);
  if (found == ip.addresses.end()) return std::nullopt;
  return *found;
}

}  // namespace quillimar::linux_desktop::network
