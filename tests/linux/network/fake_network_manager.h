#pragma once
// A NetworkManager scripted by tests: one Wi-Fi device on the computer's home network,
// connections kept by path, and every call remembered.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "linux/network/network_log.h"
#include "support/log_lines.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network::testing {

inline constexpr const char* device_path = "/org/freedesktop/NetworkManager/Devices/1";
inline constexpr const char* home_path = "/org/freedesktop/NetworkManager/Settings/1";
inline constexpr const char* home_uuid = "7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";

struct LogLines : quillimar::testing::LogLines {
  NetworkLog log() { return log_of<NetworkLog>(); }
};

class FakeNetworkManager final : public NetworkManager {
 public:
  FakeNetworkManager();

  // Answers; change them at any time.
  bool is_running = true;
  std::optional<BusError> devices_error;
  std::vector<WifiDevice> devices;
  std::function<DeviceState()> state = [] { return DeviceState{device_state::activated, 0}; };
  std::vector<AccessPoint> listed;
  std::optional<BusError> add_error;
  std::function<std::optional<BusError>(const ObjectPath& connection)> activate_error = [](const ObjectPath&) {
    return std::nullopt;
  };
  std::optional<BusError> deactivate_error;
  std::optional<BusError> delete_error;
  Ipv4 ip;
  // What the device is on; activate() moves it.
  std::optional<ActiveConnection> on;
  std::map<ObjectPath, ConnectionSettings> connections;

  // What was asked.
  std::vector<std::string> calls;
  std::vector<ObjectPath> activated;
  // Connections named "Quillimar ..." that are still there.
  std::vector<std::string> ours_left() const;
  const ConnectionSettings& last_added() const { return connections.at(last_added_); }
  std::string id_of(const ObjectPath& connection) const;
  std::string uuid_of(const ObjectPath& connection) const;

  bool running() override;
  Answer<std::vector<WifiDevice>> wifi_devices() override;
  Answer<DeviceState> device_state(const ObjectPath&) override;
  Answer<std::optional<ActiveConnection>> active_connection(const ObjectPath&) override;
  Done request_scan(const ObjectPath&) override;
  Answer<std::vector<AccessPoint>> access_points(const ObjectPath&) override;
  Answer<ObjectPath> add_connection(const ConnectionSettings& settings) override;
  Answer<ObjectPath> activate(const ObjectPath& connection, const ObjectPath& device) override;
  Answer<Ipv4> ipv4(const ObjectPath& active) override;
  Done deactivate(const ObjectPath& active) override;
  Done delete_connection(const ObjectPath& connection) override;

 private:
  int next_ = 2;
  ObjectPath last_added_;
};

}  // namespace quillimar::linux_desktop::network::testing
