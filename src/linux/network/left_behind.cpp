#include "linux/network/left_behind.h"

#include <algorithm>
#include <thread>

#include "linux/network/connection_settings.h"

namespace quillimar::linux_desktop::network {

void take_down_left_behind(NetworkManager& nm, const std::vector<std::string>& uuids, const NetworkLog& log) {
  const auto devices = nm.wifi_devices();
  if (!devices.ok()) return;
  for (const WifiDevice& device : devices.value) {
    const auto on = nm.active_connection(device.path);
    if (!on.ok() || !on.value || std::find(uuids.begin(), uuids.end(), on.value->uuid) == uuids.end()) continue;
    const Done deactivated = nm.deactivate(on.value->path);
    const Done deleted = nm.delete_connection(on.value->connection);
    const std::string hidden = log.hide_network_name(network_name_of(on.value->id));
    std::string outcome = "taken down";
    if (deactivated) outcome = "NetworkManager didn't take it down: " + deactivated->message;
    else if (deleted) outcome = "taken down, but NetworkManager didn't delete it: " + deleted->message;
    log.write("Wi-Fi: an earlier run left \"" + hidden + "\" up on " + device.interface_name + "; " + outcome);
  }
}

void take_down_left_behind_soon(std::shared_ptr<RecordedConnections> nm, NetworkLog log) {
  std::vector<std::string> left = nm->left_by_earlier_runs();
  if (left.empty()) return;
  std::thread([nm = std::move(nm), left = std::move(left), log = std::move(log)] {
    take_down_left_behind(*nm, left, log);
    nm->forget(left);
  }).detach();
}

}  // namespace quillimar::linux_desktop::network
