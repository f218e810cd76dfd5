#include "linux/network/left_behind.h"

#include <algorithm>
#include <thread>

#include "linux/network/connection_settings.h"

namespace quillimar::linux_desktop::network {

std::vector<std::string> take_down_left_behind(NetworkManager& nm, const std::vector<std::string>& uuids,
                                               const NetworkLog& log) {
  const auto devices = nm.wifi_devices();
  if (!devices.ok()) return {};
  std::vector<std::string> taken_down, still_up;
  bool every_device_answered = true;
  for (const WifiDevice& device : devices.value) {
    const auto on = nm.active_connection(device.path);
    if (!on.ok()) every_device_answered = false;
    if (!on.ok() || !on.value || std::find(uuids.begin(), uuids.end(), on.value->uuid) == uuids.end()) continue;
    const std::string hidden = log.hide_network_name(network_name_of(on.value->id));
    const std::string left = "Wi-Fi: an earlier run left \"" + hidden + "\" up on " + device.interface_name + "; ";
    if (const Done refused = nm.deactivate(on.value->path)) {
      still_up.push_back(on.value->uuid);
      log.write(left + "NetworkManager didn't take it down: " + refused->message);
      continue;
    }
    taken_down.push_back(on.value->uuid);
    const Done kept = nm.delete_connection(on.value->connection);
    log.write(left + (kept ? "taken down, but NetworkManager didn't delete it: " + kept->message : "taken down"));
  }
  if (!every_device_answered) return taken_down;
  std::vector<std::string> settled;
  for (const std::string& uuid : uuids)
    if (std::find(still_up.begin(), still_up.end(), uuid) == still_up.end()) settled.push_back(uuid);
  return settled;
}

void take_down_left_behind_soon(std::shared_ptr<RecordedConnections> nm, NetworkLog log) {
  std::vector<std::string> left = nm->left_by_earlier_runs();
  if (left.empty()) return;
  std::thread([nm = std::move(nm), left = std::move(left), log = std::move(log)] {
    nm->forget(take_down_left_behind(*nm, left, log));
  }).detach();
}

}  // namespace quillimar::linux_desktop::network
