#pragma once
// The Windows side of the Wi-Fi interfaces (Windows build only).
#include "win/wifi/windows_platform.h"

namespace quillimar::win::wifi::os {

std::shared_ptr<Wlan> system_wlan();
std::shared_ptr<IpHelper> system_ip_helper();
std::shared_ptr<WifiDirect> system_wifi_direct();
// FormatMessageW's text for an error code; empty when Windows has none.
std::string windows_message(std::uint32_t code);

// All of the above, for the Windows platform.
WifiBindings system_wifi_bindings();

}  // namespace quillimar::win::wifi::os
