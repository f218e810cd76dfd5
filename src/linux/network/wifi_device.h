#pragma once
// What joining, hosting and the adapter facts share: which Wi-Fi device to use and which
// network it is on.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/wifi/joining_limits.h"
#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

using namespace desktop::joining;

// The device to use, or the error text (a whole sentence when NetworkManager is missing).
struct ChosenDevice {
  std::optional<WifiDevice> device;
  std::string error;
};

// The first Wi-Fi device that is ready (managed and available), else the first one.
ChosenDevice choose_wifi_device(NetworkManager& nm);

// Nothing when the device is free for the phone's network (on none, or on one of ours);
// else the refusal text, which names the other network only in its hidden form.
std::optional<std::string> check_device_free(NetworkManager& nm, const WifiDevice& device, const NetworkLog& log);

// The device's bands are known and 5 GHz is not among them.
bool known_without_five_ghz(std::uint32_t capabilities);
bool known_with_five_ghz(std::uint32_t capabilities);

// An IPv4 address that is not link-local (169.254.x.x).
bool is_routable(std::uint32_t address);
std::optional<std::uint32_t> first_routable(const Ipv4& ip);

}  // namespace quillimar::linux_desktop::network
