#pragma once
// Stand-ins for the WLAN service, the IP helper and the Wi-Fi Direct classes, scripted by
// tests.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/anon/anon.h"
#include "core/bytes.h"
#include "support/log_lines.h"
#include "support/stepping_clock.h"
#include "win/wifi/ip_helper.h"
#include "win/wifi/wifi_direct.h"
#include "win/wifi/wifi_log.h"
#include "win/wifi/wlan.h"

namespace quillimar::win::wifi::testing {

using quillimar::testing::SteppingClock;

struct LogLines : quillimar::testing::LogLines {
  WifiLog log() { return log_of<WifiLog>(); }
};

// Only data1 differs between these ids, which is why phys and profiles can be keyed by it.
inline Guid guid_of(std::uint32_t n) { return Guid{n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}; }

class FakeWlan final : public Wlan {
 public:
  // Answers; change them at any time.
  std::uint32_t open_code = 0;
  std::uint32_t interfaces_code = 0;
  std::vector<WlanInterface> listed{{guid_of(1), u"Intel(R) Wi-Fi 6 AX201", InterfaceState::connected}};
  std::function<WlanAnswer<InterfaceState>()> state = [] { return WlanAnswer<InterfaceState>{0, InterfaceState::connected}; };
  WlanAnswer<WlanConnection> connection{0, {InterfaceState::connected, u"Home"}};
  std::map<std::uint32_t, WlanAnswer<std::vector<std::uint32_t>>> phys;  // by guid.data1
  // Has no default, unlike state; the join tests set it in Rig.
  std::function<WlanAnswer<std::vector<std::string>>()> networks;
  // The frequency is in kHz: 2437000 shows up in the join log as 2437 MHz, next to -41 dBm.
  WlanAnswer<std::vector<WlanBss>> bss{0, {{2437000, -41}}};
  ProfileAnswer profile_answer;
  std::function<std::uint32_t(const std::u16string&)> connect_answer = [](const std::u16string&) { return 0u; };
  std::map<std::uint32_t, std::u16string> reasons;
  std::map<std::uint32_t, std::vector<std::u16string>> profiles;  // by guid.data1

  // What was asked.
  std::vector<std::string> calls;
  std::vector<WlanHandle> closed;
  std::vector<std::u16string> xml_given, connects, deleted;
  int scans = 0, disconnects = 0;
  std::function<void(const WlanNotification&)> receiver;
  // Compares counts, not handle values: with next_handle_ at 3 and one entry in closed, 2 > 1
  // means one is still open. Starting at 1 makes it false before the first open.
  bool open_handles() const { return next_handle_ - 1 > static_cast<WlanHandle>(closed.size()); }

  WlanAnswer<WlanHandle> open() override;
  void close(WlanHandle handle) override;
  WlanAnswer<std::vector<WlanInterface>> interfaces(WlanHandle) override;
  WlanAnswer<InterfaceState> interface_state(WlanHandle, const Guid&) override;
  WlanAnswer<WlanConnection> current_connection(WlanHandle, const Guid&) override;
  WlanAnswer<std::vector<std::uint32_t>> phy_types(WlanHandle, const Guid& interface_id) override;
  std::uint32_t watch_notifications(WlanHandle, std::function<void(const WlanNotification&)> receive) override;
  void stop_notifications(WlanHandle) override;
  std::uint32_t scan(WlanHandle, const Guid&) override;
  WlanAnswer<std::vector<std::string>> available_networks(WlanHandle, const Guid&) override;
  WlanAnswer<std::vector<WlanBss>> bss_list(WlanHandle, const Guid&, const std::string&) override;
  ProfileAnswer set_profile(WlanHandle, const Guid&, const std::u16string& xml) override;
  std::uint32_t connect(WlanHandle, const Guid&, const std::u16string& profile) override;
  std::uint32_t disconnect(WlanHandle, const Guid&) override;
  std::uint32_t delete_profile(WlanHandle, const Guid&, const std::u16string& profile) override;
  WlanAnswer<std::vector<std::u16string>> profile_names(WlanHandle, const Guid& interface_id) override;
  std::optional<std::u16string> reason_text(std::uint32_t reason) override;

 private:
  WlanHandle next_handle_ = 1;
};

class FakeIp final : public IpHelper {
 public:
  std::vector<IpAdapter> adapters_listed;
  std::deque<AdaptersAnswer> scripted;  // answered first, one per call
  // Route 7 is not the join tests' Wi-Fi adapter, which has index 12, so by default the internet
  // runs elsewhere.
  std::function<Route()> route = [] { return Route{true, 7}; };
  std::vector<std::uint32_t> sizes_asked;

  AdaptersAnswer adapters(std::uint32_t buffer_size) override;
  // Asks route afresh on each call, so a function that counts its calls can answer differently
  // before and after a join.
  Route best_route(std::uint32_t) override { return route(); }
};

class FakeDevice final : public DirectDevice {
 public:
  explicit FakeDevice(bool is_connected) : is_connected_(is_connected) {}
  bool connected() override { return is_connected_; }
  // Only leaves a mark; connected() goes on giving the value from the constructor.
  void close() override { closed = true; }
  bool closed = false;

 private:
  bool is_connected_;
};

struct PublisherScript {
  HResult advertise = 0, legacy = 0, subscribe = 0, start = 0;
  std::vector<PublisherStatusChange> on_start;  // reported at once when started
  // What a last look at the publisher finds when no report has settled the start; created means it
  // is not up.
  std::optional<std::int32_t> final_status = static_cast<std::int32_t>(PublisherStatus::created);
};

class FakeDirect final : public WifiDirect {
 public:
  PublisherScript script;
  HResult publisher_result = 0, listener_result = 0;
  // Looked up by device id. The hosting tests expect an id without an entry to fail with
  // 0x80070490.
  std::map<std::string, Made<DirectDevice>> devices;

  // What happened.
  std::string ssid, passphrase;
  int stops = 0, runtime_entries = 0;
  std::function<void(PublisherStatusChange)> status_handler;
  std::function<void(std::string)> request_handler;

  void enter_runtime() override { ++runtime_entries; }
  Made<DirectPublisher> make_publisher() override;
  Made<DirectListener> make_listener(std::function<void(std::string)> on_request) override;
  Made<DirectDevice> device_from_id(const std::string& device_id) override;
};

}  // namespace quillimar::win::wifi::testing
