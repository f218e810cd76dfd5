#include "win/wifi/join.h"

#include <algorithm>
#include <utility>

#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "core/text/utf16.h"
#include "win/wifi/adapter.h"
#include "win/wifi/profile_xml.h"

namespace quillimar::win::wifi {

namespace {

// Lets an adapter's GUID from IP Helper match guid_text() whatever its letter case; other
// characters stay as they are.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::u16string utf16(std::string_view representable) { return text::utf16_from_utf8(representable).value_or(u""); }

std::string seconds_text(Duration d) { return engine::one_decimal(std::chrono::duration<double>(d).count()); }

bool on_the_way(InterfaceState state) {
  return state == InterfaceState::associating || state == InterfaceState::discovering ||
         state == InterfaceState::authenticating;
}

}  // namespace

// One join, from opening the WLAN service to the phone's address.
class PhoneNetwork::Run {
 public:
  Run(PhoneNetwork& owner, const qr::CodeInfo& phone, bool guarded)
      : owner_(owner), wlan_(*owner.wlan_), phone_(phone), guarded_(guarded), started_(owner.clock_.now()) {}

  // Until the record is stored, each failing path after opening closes the handle itself; after
  // that the handle belongs to the record.
  engine::AddressResult go() {
    step("opening Windows' Wi-Fi service");
    const auto opened = wlan_.open();
    if (!opened.ok())
      return engine::AddressResult::failure(
          i18n::filled_text_for("win_wlan_no_answer", {{"code", std::to_string(opened.code)}}));
    handle_ = opened.value;
    step("listing the Wi-Fi adapters");
    const std::optional<ChosenAdapter> adapter = choose_wifi_adapter(wlan_, handle_);
    if (!adapter) {
      wlan_.close(handle_);
      return engine::AddressResult::failure(std::string(i18n::text_for("win_no_wifi")));
    }
    adapter_ = *adapter;
    if (!guarded_) return with_adapter();
    owner_.events_->watch(adapter_.guid);
    wlan_.watch_notifications(handle_, [events = owner_.events_](const WlanNotification& n) { events->receive(n); });
    engine::AddressResult result = with_adapter();
    wlan_.stop_notifications(handle_);
    owner_.events_->stop_watching();
    return result;
  }

 private:
  struct Waited {
    std::optional<engine::AddressResult> result;  // joined, or given up
    Instant began;
  };

  engine::AddressResult with_adapter() {
    if (phone_.frequency > five_ghz_above_mhz) {
      if (auto refused = five_ghz_refusal()) return *refused;
    }
    std::optional<std::u16string> previous;
    if (guarded_) {
      step("checking that " + adapter_.description + " is on no other network");
      if (auto busy = check_adapter_free(wlan_, handle_, adapter_, owner_.log_)) {
        wlan_.close(handle_);
        line(*busy + "; not joining the phone's network");
        return engine::AddressResult::failure(*busy);
      }
    } else {
      previous = previous_profile();
    }
    const std::string xml = profile_xml(phone_.network_name, phone_.passphrase);
    if (guarded_) {
      route_before_ = internet_route(*owner_.ip_);
      step("internet goes through interface " +
           (route_before_.found ? std::to_string(route_before_.interface_index) : "none (no internet route)"));
    }
    step("giving Windows the phone's network");
    const ProfileAnswer set = wlan_.set_profile(handle_, adapter_.guid, utf16(xml));
    if (set.code != 0) {
      wlan_.close(handle_);
      return engine::AddressResult::failure(i18n::filled_text_for(
          "win_wlan_profile_refused", {{"code", std::to_string(set.code)}, {"reason", std::to_string(set.reason)}}));
    }
    profile_ = utf16(profile_name_for(phone_.network_name));
    line("Joining \"" + phone_.network_name + "\" with " + adapter_.description +
         (previous ? " (was on \"" + owner_.log_.hide_network_name(utf8_text(*previous)) + "\")" : ""));
    owner_.joined_.store({profile_, previous, handle_, adapter_.guid});
    step("looking for the phone's network");
    wait_until_listed(first_listing_limit);
    tries_began_ = owner_.clock_.now();
    return tries();
  }

  // Refuses only on a clear no: when the query fails or lists no radio types, the join goes on. A
  // phone on 5180 MHz is above 4900 and gets checked here; one on 2437 MHz isn't.
  std::optional<engine::AddressResult> five_ghz_refusal() {
    step("checking that " + adapter_.description + " can use 5 GHz");
    const auto phys = wlan_.phy_types(handle_, adapter_.guid);
    if (!phys.ok() || phys.value.empty() || can_use_five_ghz(phys.value)) return std::nullopt;
    wlan_.close(handle_);
    line(adapter_.description + " can't use 5 GHz; the phone's network is on " + std::to_string(phone_.frequency) +
         " MHz");
    const std::string name = phone_.name.value_or(phone_.network_name);
    return engine::AddressResult::failure("!" + i18n::filled_text_for("win_five_ghz", {{"name", name}}));
  }

  // A leftover profile of ours doesn't count as previous, so leave() won't reconnect to a phone's
  // network.
  std::optional<std::u16string> previous_profile() {
    step("asking which network " + adapter_.description + " is on");
    const auto connection = wlan_.current_connection(handle_, adapter_.guid);
    if (!connection.ok()) {
      step("Windows didn't say (error " + std::to_string(connection.code) + ")");
      return std::nullopt;
    }
    if (connection.value.state == InterfaceState::connected && !is_our_profile(connection.value.profile_name))
      return connection.value.profile_name;
    return std::nullopt;
  }

  engine::AddressResult tries() {
    std::string last_error;
    for (int n = 1; n <= join_tries; ++n) {
      if (guarded_) {
        if (!owner_.joined_.holds(handle_)) return given_up();
        if (auto busy = check_adapter_free(wlan_, handle_, adapter_, owner_.log_)) {
          line(*busy + " by now; not joining the phone's network");
          owner_.joined_.leave_if(handle_, [this](const JoinedNetwork& taken) {
            wlan_.delete_profile(handle_, adapter_.guid, taken.profile);
            wlan_.close(handle_);
          });
          return engine::AddressResult::failure(*busy);
        }
      }
      step("connecting (try " + std::to_string(n) + ")");
      const std::uint32_t refused = wlan_.connect(handle_, adapter_.guid, profile_);
      if (refused != 0) {
        last_error = i18n::filled_text_for("win_wlan_connect_refused", {{"code", std::to_string(refused)}});
        owner_.clock_.sleep(pause_after_refused_connect);
        continue;
      }
      const Waited waited = wait_for_connection(n);
      if (waited.result) return *waited.result;
      last_error = std::string(i18n::text_for("win_phone_network_refused"));
      step("try " + std::to_string(n) + " didn't finish in " + seconds_text(owner_.clock_.now() - waited.began) +
           " s; trying again");
      if (guarded_ && !owner_.joined_.holds(handle_)) return given_up();
      wait_until_listed(later_listing_limit);
    }
    return engine::AddressResult::failure(last_error);
  }

  Waited wait_for_connection(int n) {
    Clock& clock = owner_.clock_;
    const Instant began = clock.now();
    const Instant deadline = began + connection_limit;
    bool progress = false;
    int disconnects = 0;
    while (clock.now() < deadline) {
      clock.sleep(connection_poll);
      if (guarded_ && !owner_.joined_.holds(handle_)) return {given_up(), began};
      const auto state = wlan_.interface_state(handle_, adapter_.guid);
      if (state.ok()) {
        if (state.value == InterfaceState::connected) {
          if (auto ip = address_of_adapter()) return {joined(*ip, n), began};
        } else if (on_the_way(state.value)) {
          progress = true;
          disconnects = 0;
        } else if (state.value == InterfaceState::disconnected) {
          ++disconnects;
        }
      }
      if (disconnects >= disconnects_before_giving_up && (progress || clock.now() - began > early_give_up_after))
        break;
    }
    return {std::nullopt, began};
  }

  // The adapter's IP side once it has an address other than a link-local one.
  std::optional<IpAdapter> address_of_adapter() {
    const std::string wanted = guid_text(adapter_.guid);
    for (IpAdapter& ip : list_ip_adapters(*owner_.ip_)) {
      if (upper_ascii(ip.name) != wanted) continue;
      if (std::any_of(ip.unicast.begin(), ip.unicast.end(), is_routable)) return std::move(ip);
      return std::nullopt;
    }
    return std::nullopt;
  }

  engine::AddressResult joined(const IpAdapter& ip, int n) {
    std::uint32_t phone = usual_phone_address;
    if (!ip.gateways.empty()) phone = ip.gateways.front();
    else if (ip.dhcp_server) phone = *ip.dhcp_server;
    else if (phone_.phone_address) phone = *phone_.phone_address;
    step("joined");
    line("Joined in " + seconds_text(owner_.clock_.now() - tries_began_) + "s (try " + std::to_string(n) +
         "); this PC is " + qr::ipv4_text(ip.unicast.front()) + ", the phone is " + qr::ipv4_text(phone));
    if (guarded_ && moves_the_internet(ip)) return engine::AddressResult::failure("internet-route");
    return engine::AddressResult::success(phone);
  }

  bool moves_the_internet(const IpAdapter& ip) {
    const Route now = internet_route(*owner_.ip_);
    line("Join: internet goes through interface " + (now.found ? std::to_string(now.interface_index) : "none") +
         " now (the phone's network is " + std::to_string(ip.interface_index) + ")");
    // If the internet went through interface 12 before and goes through 7 now, and 7 is the
    // phone's network, it has moved. With no route before, there was no connection to take over,
    // so the result is false.
    const bool moved = route_before_.found && now.found && now.interface_index == ip.interface_index &&
                       now.interface_index != route_before_.interface_index;
    if (moved) line("Join: that would take this PC's internet off its own connection; leaving the phone's network");
    return moved;
  }

  // Doesn't tell whether the network was found, because connecting is tried either way. Scans at
  // once and again whenever 2 s have passed: with 300 ms polls and the 7 s limit, that is at about
  // 2.1, 4.2 and 6.3 s.
  void wait_until_listed(Duration limit) {
    Clock& clock = owner_.clock_;
    const Instant began = clock.now();
    Instant last_scan = began;
    wlan_.scan(handle_, adapter_.guid);
    for (;;) {
      clock.sleep(listing_poll);
      const auto listed = wlan_.available_networks(handle_, adapter_.guid);
      // An error or an empty list ends the wait after one pause instead of polling on to the
      // limit.
      if (!listed.ok() || listed.value.empty()) {
        clock.sleep(pause_when_nothing_listed);
        return;
      }
      for (const std::string& ssid : listed.value) {
        // An SSID has at most 32 bytes, so no more than that is compared.
        if (ssid.substr(0, 32) != phone_.network_name) continue;
        step("Windows lists the phone's network" + bss_text(ssid));
        return;
      }
      if (clock.now() - began >= limit) {
        step("Windows doesn't list the phone's network yet; trying anyway");
        return;
      }
      if (clock.now() - last_scan >= rescan_after) {
        wlan_.scan(handle_, adapter_.guid);
        last_scan = clock.now();
      }
    }
  }

  // " (2437 MHz, -40 dBm; ...)", or nothing when Windows gives no entries.
  std::string bss_text(const std::string& ssid) {
    const auto bss = wlan_.bss_list(handle_, adapter_.guid, ssid);
    if (!bss.ok() || bss.value.empty()) return {};
    std::string text;
    for (const WlanBss& entry : bss.value) {
      if (!text.empty()) text += "; ";
      text += std::to_string(entry.center_frequency_khz / 1000) + " MHz, " + std::to_string(entry.rssi_dbm) + " dBm";
    }
    return " (" + text + ")";
  }

  engine::AddressResult given_up() {
    line("Join: given up (this PC left the phone's network meanwhile)");
    return engine::AddressResult::failure("given up");
  }

  // Events Windows sent since the last step are written first, with the time of writing, not of
  // arrival.
  void step(const std::string& text) {
    for (const std::string& event : owner_.events_->take_all())
      line("Join +" + std::to_string(elapsed_ms()) + " ms: Windows: " + event);
    line("Join +" + std::to_string(elapsed_ms()) + " ms: " + text);
  }

  long long elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(owner_.clock_.now() - started_).count();
  }

  void line(std::string text) { owner_.log_.write(std::move(text)); }

  PhoneNetwork& owner_;
  Wlan& wlan_;
  const qr::CodeInfo& phone_;
  const bool guarded_;
  const Instant started_;
  Instant tries_began_{};
  WlanHandle handle_ = 0;
  ChosenAdapter adapter_;
  std::u16string profile_;
  Route route_before_;
};

// events_ is built from the wlan_ member, since the parameter has been moved from by then; wlan_
// must therefore stay declared before events_.
PhoneNetwork::PhoneNetwork(std::shared_ptr<Wlan> wlan, std::shared_ptr<IpHelper> ip, Clock& clock, WifiLog log)
    : wlan_(std::move(wlan)),
      ip_(std::move(ip)),
      clock_(clock),
      log_(std::move(log)),
      events_(std::make_shared<WindowsEvents>(*wlan_)) {}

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
  Wlan& wlan = *wlan_;
  const AdapterNetwork now = adapter_network(wlan, joined.handle, joined.interface_id);
  const auto* other = std::get_if<OnOtherNetwork>(&now);
  if (!other) wlan.disconnect(joined.handle, joined.interface_id);
  wlan.delete_profile(joined.handle, joined.interface_id, joined.profile);
  if (other) {
    log_.write("Left the phone's network; the Wi-Fi adapter is on \"" +
               log_.hide_network_name(utf8_text(other->profile)) + "\" by now and stays there");
  } else if (!joined.previous_profile) {
    log_.write("Left the phone's network");
  } else {
    const std::uint32_t result = wlan.connect(joined.handle, joined.interface_id, *joined.previous_profile);
    log_.write("Left the phone's network; reconnecting to \"" +
               log_.hide_network_name(utf8_text(*joined.previous_profile)) + "\" (" + std::to_string(result) + ")");
  }
  wlan.close(joined.handle);
}

}  // namespace quillimar::win::wifi
