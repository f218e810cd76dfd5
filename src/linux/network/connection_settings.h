#pragma once
// The connections this computer gives NetworkManager: the phone's network to join and the
// hotspot the phone joins. Every one is named "Quillimar " + the network's name, so one of
// ours is never taken for the network to go back to.
#include <string>
#include <string_view>

#include "core/qr/code_info.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

std::string connection_name_for(std::string_view network_name);
bool is_our_connection(std::string_view id);
// The network's name in one of our connections' names.
std::string_view network_name_of(std::string_view our_connection_id);

// WPA2 with the code's passphrase, never started by NetworkManager on its own. A guarded join
// keeps this computer's internet where it is: the phone's network never gets the default route.
ConnectionSettings join_settings(const qr::CodeInfo& phone, bool keep_default_route);
// An access point with WPA2 (CCMP) that hands out addresses itself.
ConnectionSettings hotspot_settings(const std::string& network_name, const std::string& passphrase);

}  // namespace quillimar::linux_desktop::network
