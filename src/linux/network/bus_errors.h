#pragma once
// What a person reads when NetworkManager refuses or is not there. A text that begins with
// "!" is a whole sentence; any other is a short reason for the engine's sentence.
#include <string>

#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

// The service is not on the bus (or there is no bus to ask).
bool says_service_missing(const BusError& error);
// polkit (or the bus) did not allow the change.
bool says_not_allowed(const BusError& error);

std::string no_networkmanager_text();
std::string error_text(const BusError& error);

}  // namespace quillimar::linux_desktop::network
