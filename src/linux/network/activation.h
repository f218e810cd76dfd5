#pragma once
// Waiting for NetworkManager to bring a connection up on the Wi-Fi device, with the same
// patience as the Windows edition: a poll every 400 ms, and a try that ends after three
// disconnected answers in a row once it made progress or 5 s have passed.
#include <chrono>
#include <functional>
#include <optional>

#include "core/clock.h"
#include "desktop/wifi/joining_limits.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

using namespace desktop::joining;

struct Activation {
  enum class Outcome { up, failed, given_up } outcome = Outcome::failed;
  Ipv4 ip;                  // when up
  std::uint32_t reason = 0;  // the device's last state reason when it failed
};

struct ActivationWait {
  Duration limit;
  // Up only once the connection has an address that is not link-local.
  bool needs_address = false;
  // Asked before each look; true ends the wait as given up.
  std::function<bool()> given_up;
};

Activation wait_for_activation(NetworkManager& nm, Clock& clock, const ObjectPath& device, const ObjectPath& active,
                               const ActivationWait& wait);

}  // namespace quillimar::linux_desktop::network
