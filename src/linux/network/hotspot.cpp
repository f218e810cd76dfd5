#include "linux/network/hotspot.h"

#include <utility>

#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "linux/network/activation.h"
#include "linux/network/bus_errors.h"
#include "linux/network/connection_settings.h"
#include "linux/network/wifi_device.h"

namespace quillimar::linux_desktop::network {

Hotspot::Hotspot(std::shared_ptr<NetworkManager> nm, Clock& clock, NetworkLog log)
    : nm_(std::move(nm)), clock_(clock), log_(std::move(log)) {}

engine::AddressResult Hotspot::start(const std::string& network_name, const std::string& passphrase) {
  stop();
  const ChosenDevice chosen = choose_wifi_device(*nm_);
  if (!chosen.device) return engine::AddressResult::failure(chosen.error);
  if (!(chosen.device->capabilities & capability::access_point))
    return engine::AddressResult::failure("!" + std::string(i18n::text_for("lin_no_ap_mode")));
  {
    std::lock_guard lock(lock_);
    adding_ = true;
    stop_asked_ = false;
  }
  const auto added = nm_->add_connection(hotspot_settings(network_name, passphrase));
  // In the slot from here on, so a stop meanwhile (the session ended, the program quits)
  // removes it.
  const Slot slot{added.value, chosen.device->path};
  bool stopped = false;
  {
    std::lock_guard lock(lock_);
    if (added.ok()) slot_ = slot;
    adding_ = false;
    stopped = std::exchange(stop_asked_, false);
  }
  added_.notify_all();
  if (!added.ok()) return engine::AddressResult::failure(error_text(*added.error));
  // The stop that came while it was added takes it down.
  if (stopped) return engine::AddressResult::failure("given up");
  const auto activated = nm_->activate(slot.connection, slot.device);
  const std::optional<std::string> failed =
      activated.ok() ? bring_up(slot, activated.value) : std::optional<std::string>(error_text(*activated.error));
  if (failed) {
    take_down(slot.connection);
    return engine::AddressResult::failure(*failed);
  }
  const std::optional<std::uint32_t> address = own_address(activated.value);
  log_.write("Hotspot \"" + network_name + "\" is up" + (address ? ", this PC is " + qr::ipv4_text(*address) : ""));
  return engine::AddressResult::success(address);
}

std::optional<std::string> Hotspot::bring_up(const Slot& slot, const ObjectPath& active) {
  const ActivationWait wait{hotspot_limit, false, [this, &slot] {
                              std::lock_guard lock(lock_);
                              return !slot_ || slot_->connection != slot.connection;
                            }};
  const Activation got = wait_for_activation(*nm_, clock_, slot.device, active, wait);
  if (got.outcome == Activation::Outcome::up) return std::nullopt;
  if (got.outcome == Activation::Outcome::given_up) return std::string("given up");
  return i18n::filled_text_for("lin_networkmanager_said",
                               {{"e", "the hotspot didn't start (reason " + std::to_string(got.reason) + ")"}});
}

std::optional<std::uint32_t> Hotspot::own_address(const ObjectPath& active) {
  const Instant deadline = clock_.now() + own_address_limit;
  for (;;) {
    const auto ip = nm_->ipv4(active);
    if (ip.ok()) {
      if (auto address = first_routable(ip.value)) return address;
    }
    if (clock_.now() >= deadline) return std::nullopt;
    clock_.sleep(own_address_poll);
  }
}

void Hotspot::stop() {
  std::lock_guard down(taking_down_);
  std::optional<Slot> slot;
  {
    std::unique_lock lock(lock_);
    if (adding_) {
      stop_asked_ = true;
      added_.wait_for(lock, add_settles_within, [this] { return !adding_; });
    }
    slot = slot_;
  }
  if (slot && take_down_now(slot->connection)) log_.write("Hotspot stopped");
}

bool Hotspot::take_down(const ObjectPath& connection) {
  std::lock_guard down(taking_down_);
  return take_down_now(connection);
}

bool Hotspot::take_down_now(const ObjectPath& connection) {
  std::optional<Slot> slot;
  {
    std::lock_guard lock(lock_);
    if (!slot_ || slot_->connection != connection) return false;
    slot = std::exchange(slot_, std::nullopt);
  }
  const auto on = nm_->active_connection(slot->device);
  if (on.ok() && on.value && on.value->connection == connection) nm_->deactivate(on.value->path);
  nm_->delete_connection(connection);
  return true;
}

}  // namespace quillimar::linux_desktop::network
