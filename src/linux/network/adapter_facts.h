#pragma once
// What this computer's Wi-Fi hardware can do, as NetworkManager reports it: the adapter line
// at start, and whether the computer may move to the phone's 5 GHz network.
#include <cstdint>
#include <optional>
#include <string>

#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

// "2.4 and 5 GHz", "2.4 GHz only", "5 GHz only" or "bands unknown".
std::string bands_text(std::uint32_t capabilities);

// "Wi-Fi adapter: " and every Wi-Fi device with its bands and whether it can host, or why
// there are none.
std::string adapter_line(NetworkManager& nm);

// Nothing when this computer may switch to the phone's network on this frequency (0: not
// given), else "not-supported", "wifi-in-use" or "no-5ghz". Logs one line.
std::optional<std::string> check_fast(NetworkManager& nm, std::uint32_t frequency_mhz, const NetworkLog& log);

}  // namespace quillimar::linux_desktop::network
