#include "linux/network/left_behind.h"

#include "linux/network/connection_settings.h"

namespace quillimar::linux_desktop::network {

void take_down_left_behind(NetworkManager& nm, const NetworkLog& log) {
  const auto devices = nm.wifi_devices();
  if (!devices.ok()) return;
  for (const WifiDevice& device : devices.value) {
    const auto on = nm.active_connection(device.path);
    if (!on.ok() || !on.value || !is_our_connection(on.value->id)) continue;
    const Done deactivated = nm.deactivate(on.value->path);
    const Done deleted = nm.delete_connection(on.value->connection);
    const std::string hidden = log.hide_network_name(network_name_of(on.value->id));
    log.write("Wi-Fi: an earlier run left \"" + hidden + "\" up on " + device.interface_name + "; " +
              (deactivated || deleted ? "NetworkManager didn't take it down: " +
                                            (deactivated ? deactivated : deleted)->message
                                      : std::string("taken down")));
  }
}

}  // namespace quillimar::linux_desktop::network
