#include "linux/network/join.h"

#include <utility>

#include "core/engine/time_text.h"
#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "desktop/wifi/joining_limits.h"
#include "linux/network/activation.h"
#include "linux/network/bus_errors.h"
#include "linux/network/connection_settings.h"
#include "linux/network/wifi_device.h"

namespace quillimar::linux_desktop::network {

namespace {

std::string seconds_text(Duration d) { return engine::one_decimal(std::chrono::duration<double>(d).count()); }

}  // namespace

// One join, from asking for the Wi-Fi device to the phone's address.
class PhoneNetwork::Run {
 public:
  Run(PhoneNetwork& owner, const qr::CodeInfo& phone, bool guarded)
      : owner_(owner), nm_(*owner.nm_), phone_(phone), guarded_(guarded), started_(owner.clock_.now()) {}

  engine::AddressResult go() {
    step("asking NetworkManager for the Wi-Fi adapters");
    const ChosenDevice chosen = choose_wifi_device(nm_);
    if (!chosen.device) return engine::AddressResult::failure(chosen.error);
    device_ = *chosen.device;
    if (phone_.frequency > five_ghz_above_mhz) {
      step("checking that " + device_.interface_name + " can use 5 GHz");
      if (known_without_five_ghz(device_.capabilities)) return five_ghz_refusal();
    }
    std::optional<ActiveConnection> previous;
    if (guarded_) {
      step("checking that " + device_.interface_name + " is on no other network");
      if (auto busy = check_device_free(nm_, device_, owner_.log_)) {
        line(*busy + "; not joining the phone's network");
        return engine::AddressResult::failure(*busy);
      }
    } else {
      previous = previous_connection();
    }
    step("giving NetworkManager the phone's network");
    owner_.joined_.adding();
    const auto added = nm_.add_connection(join_settings(phone_, guarded_));
    if (!added.ok()) {
      owner_.joined_.added(std::nullopt);
      return engine::AddressResult::failure(error_text(*added.error));
    }
    connection_ = added.value;
    if (!owner_.joined_.added(JoinedNetwork{connection_, device_.path, previous})) return given_up();
    line("Joining \"" + phone_.network_name + "\" with " + device_.interface_name +
         (previous ? " (was on \"" + owner_.log_.hide_network_name(previous->id) + "\")" : ""));
    step("looking for the phone's network");
    wait_until_listed(first_listing_limit);
    tries_began_ = owner_.clock_.now();
    engine::AddressResult result = tries();
    if (!result.ok()) {
      owner_.joined_.leave_if(connection_, [this](const JoinedNetwork& joined) { owner_.undo(joined); });
    }
    return result;
  }

 private:
  engine::AddressResult five_ghz_refusal() {
    line(device_.interface_name + " can't use 5 GHz; the phone's network is on " + std::to_string(phone_.frequency) +
         " MHz");
    const std::string name = phone_.name.value_or(phone_.network_name);
    return engine::AddressResult::failure("!" + i18n::filled_text_for("win_five_ghz", {{"name", name}}));
  }

  std::optional<ActiveConnection> previous_connection() {
    step("asking which network " + device_.interface_name + " is on");
    const auto on = nm_.active_connection(device_.path);
    if (!on.ok()) {
      step("NetworkManager didn't say (" + on.error->name + ")");
      return std::nullopt;
    }
    if (on.value && !nm_.made_by_us(*on.value)) return on.value;
    return std::nullopt;
  }

  engine::AddressResult tries() {
    std::string last_error;
    for (int n = 1; n <= join_tries; ++n) {
      if (guarded_) {
        if (!owner_.joined_.holds(connection_)) return given_up();
        if (auto busy = check_device_free(nm_, device_, owner_.log_)) {
          line(*busy + " by now; not joining the phone's network");
          return engine::AddressResult::failure(*busy);
        }
      }
      step("connecting (try " + std::to_string(n) + ")");
      const auto activated = nm_.activate(connection_, device_.path);
      if (!activated.ok()) {
        last_error = error_text(*activated.error);
        // Asking again changes neither polkit's mind nor NetworkManager's absence.
        if (says_not_allowed(*activated.error) || says_service_missing(*activated.error))
          return engine::AddressResult::failure(last_error);
        owner_.clock_.sleep(pause_after_refused_connect);
        continue;
      }
      const Instant try_began = owner_.clock_.now();
      ActivationWait wait{connection_limit, true, {}};
      if (guarded_) wait.given_up = [this] { return !owner_.joined_.holds(connection_); };
      const Activation got = wait_for_activation(nm_, owner_.clock_, device_.path, activated.value, wait);
      if (got.outcome == Activation::Outcome::up) return joined(got.ip, n);
      if (got.outcome == Activation::Outcome::given_up) return given_up();
      last_error = i18n::filled_text_for(
          "lin_networkmanager_said",
          {{"e", "the phone's network didn't come up (reason " + std::to_string(got.reason) + ")"}});
      step("try " + std::to_string(n) + " didn't finish in " + seconds_text(owner_.clock_.now() - try_began) +
           " s; trying again");
      if (guarded_ && !owner_.joined_.holds(connection_)) return given_up();
      wait_until_listed(later_listing_limit);
    }
    return engine::AddressResult::failure(last_error);
  }

  engine::AddressResult joined(const Ipv4& ip, int n) {
    const std::uint32_t phone = ip.gateway ? *ip.gateway : phone_.phone_address.value_or(usual_phone_address);
    step("joined");
    line("Joined in " + seconds_text(owner_.clock_.now() - tries_began_) + "s (try " + std::to_string(n) +
         "); this PC is " + qr::ipv4_text(*first_routable(ip)) + ", the phone is " + qr::ipv4_text(phone));
    return engine::AddressResult::success(phone);
  }

  void wait_until_listed(Duration limit) {
    Clock& clock = owner_.clock_;
    const Instant began = clock.now();
    Instant last_scan = began;
    nm_.request_scan(device_.path);
    for (;;) {
      clock.sleep(listing_poll);
      const auto listed = nm_.access_points(device_.path);
      if (!listed.ok() || listed.value.empty()) {
        clock.sleep(pause_when_nothing_listed);
        return;
      }
      if (const std::string seen = sightings(listed.value); !seen.empty()) {
        step("NetworkManager lists the phone's network (" + seen + ")");
        return;
      }
      if (clock.now() - began >= limit) {
        step("NetworkManager doesn't list the phone's network yet; trying anyway");
        return;
      }
      if (clock.now() - last_scan >= rescan_after) {
        nm_.request_scan(device_.path);
        last_scan = clock.now();
      }
    }
  }

  // "5180 MHz, 80%; ..." for each access point of the phone's network; empty when none is.
  std::string sightings(const std::vector<AccessPoint>& listed) const {
    std::string text;
    for (const AccessPoint& ap : listed) {
      if (ap.ssid.substr(0, 32) != phone_.network_name) continue;
      if (!text.empty()) text += "; ";
      text += std::to_string(ap.frequency_mhz) + " MHz, " + std::to_string(ap.strength) + "%";
    }
    return text;
  }

  engine::AddressResult given_up() {
    line("Join: given up (this PC left the phone's network meanwhile)");
    return engine::AddressResult::failure("given up");
  }

  void step(const std::string& text) { line("Join +" + std::to_string(elapsed_ms()) + " ms: " + text); }

  long long elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(owner_.clock_.now() - started_).count();
  }

  void line(std::string text) { owner_.log_.write(std::move(text)); }

  PhoneNetwork& owner_;
  NetworkManager& nm_;
  const qr::CodeInfo& phone_;
  const bool guarded_;
  const Instant started_;
  Instant tries_began_{};
  WifiDevice device_;
  ObjectPath connection_;
};

PhoneNetwork::PhoneNetwork(std::shared_ptr<NetworkManager> nm, Clock& clock, NetworkLog log)
    : nm_(std::move(nm)), clock_(clock), log_(std::move(log)) {}

engine::AddressResult PhoneNetwork::join(const qr::CodeInfo& phone) {
  leave();
  return Run(*this, phone, false).go();
}

engine::AddressResult PhoneNetwork::join_guarded(const qr::CodeInfo& phone) {
  leave();
  return Run(*this, phone, true).go();
}

void PhoneNetwork::leave() {
  joined_.leave([this](const JoinedNetwork& joined) { undo(joined); });
}

void PhoneNetwork::undo(const JoinedNetwork& joined) {
  NetworkManager& nm = *nm_;
  const auto on = nm.active_connection(joined.device);
  // Whatever else the device is on by now stays; without an answer it counts as on ours.
  const bool on_other = on.ok() && on.value && on.value->connection != joined.connection;
  if (on.ok() && on.value && !on_other) nm.deactivate(on.value->path);
  nm.delete_connection(joined.connection);
  if (on_other) {
    log_.write("Left the phone's network; the Wi-Fi adapter is on \"" + log_.hide_network_name(on.value->id) +
               "\" by now and stays there");
  } else if (!joined.previous) {
    log_.write("Left the phone's network");
  } else {
    const auto back = nm.activate(joined.previous->connection, joined.device);
    log_.write("Left the phone's network; reconnecting to \"" + log_.hide_network_name(joined.previous->id) + "\" (" +
               (back.ok() ? std::string("ok") : back.error->name) + ")");
  }
}

}  // namespace quillimar::linux_desktop::network
