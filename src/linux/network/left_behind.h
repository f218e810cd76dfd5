#pragma once
// A copy that ended abruptly (killed, crashed, the power cut) may have left its hotspot or a
// phone's network up; NetworkManager keeps it until it restarts, and the person has no Wi-Fi
// of their own meanwhile.
#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

// Takes down every connection of ours a Wi-Fi device is on, so NetworkManager goes back to
// the person's own network. Only the one running copy may call it: it takes down any of ours.
void take_down_left_behind(NetworkManager& nm, const NetworkLog& log);

}  // namespace quillimar::linux_desktop::network
