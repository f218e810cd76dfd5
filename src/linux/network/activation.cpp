#include "linux/network/activation.h"

#include "linux/network/wifi_device.h"

namespace quillimar::linux_desktop::network {

namespace {

bool on_the_way(std::uint32_t state) {
  return state >= device_state::prepare && state <= device_state::secondaries;
}

bool disconnected(std::uint32_t state) {
  return state == device_state::disconnected || state == device_state::failed;
}

}  // namespace

Activation wait_for_activation(NetworkManager& nm, Clock& clock, const ObjectPath& device, const ObjectPath& active,
                               const ActivationWait& wait) {
  const Instant began = clock.now();
  const Instant deadline = began + wait.limit;
  bool progress = false;
  int disconnects = 0;
  std::uint32_t reason = 0;
  while (clock.now() < deadline) {
    clock.sleep(connection_poll);
    if (wait.given_up && wait.given_up()) return {Activation::Outcome::given_up, {}, reason};
    const auto state = nm.device_state(device);
    if (!state.ok()) continue;
    reason = state.value.reason;
    if (state.value.state == device_state::activated) {
      // The device may still be on what it had before; only our connection's address counts.
      const auto ip = nm.ipv4(active);
      if (ip.ok() && (!wait.needs_address || first_routable(ip.value))) return {Activation::Outcome::up, ip.value, 0};
    } else if (on_the_way(state.value.state)) {
      progress = true;
      disconnects = 0;
    } else if (disconnected(state.value.state)) {
      ++disconnects;
    }
    if (disconnects >= disconnects_before_giving_up && (progress || clock.now() - began > early_give_up_after)) break;
  }
  return {Activation::Outcome::failed, {}, reason};
}

}  // namespace quillimar::linux_desktop::network
