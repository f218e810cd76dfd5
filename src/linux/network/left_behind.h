#pragma once
// A copy that ended abruptly (killed, crashed, the power cut) may have left its hotspot or a
// phone's network up; NetworkManager keeps it until it restarts, and the person has no Wi-Fi
// of their own meanwhile. The person's next copy takes it down.
#include <memory>
#include <string>
#include <vector>

#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"
#include "linux/network/recorded_connections.h"

namespace quillimar::linux_desktop::network {

// Takes down each of these connections (by UUID) that a Wi-Fi device is on, so NetworkManager
// goes back to the person's own network. Gives those settled: taken down, or on no device
// when every device answered; the rest are for the next copy to try again.
std::vector<std::string> take_down_left_behind(NetworkManager& nm, const std::vector<std::string>& uuids,
                                               const NetworkLog& log);

// What earlier runs noted and left, taken down on a thread of its own (NetworkManager may
// first ask polkit, and the windows don't wait); what is settled is forgotten.
void take_down_left_behind_soon(std::shared_ptr<RecordedConnections> nm, NetworkLog log);

}  // namespace quillimar::linux_desktop::network
