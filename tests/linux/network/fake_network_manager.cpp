#include "fake_network_manager.h"

#include <algorithm>

#include "linux/network/connection_settings.h"

namespace quillimar::linux_desktop::network::testing {

FakeNetworkManager::FakeNetworkManager() {
  devices = {{device_path, "wlp2s0", device_state::activated,
              capability::access_point | capability::bands_known | capability::band_2ghz | capability::band_5ghz}};
  listed = {{"Home", 2437, 70}, {"DIRECT-ab-Pixel", 5180, 81}};
  ip = {{0xC0A83117}, 0xC0A83101};  // 192.168.49.23, the phone at 192.168.49.1
  connections[home_path] = {{"connection", {{"id", std::string("Home")}, {"uuid", std::string(home_uuid)}}}};
  on = ActiveConnection{"/org/freedesktop/NetworkManager/ActiveConnection/1", home_path, "Home", home_uuid};
}

std::string FakeNetworkManager::id_of(const ObjectPath& connection) const {
  const auto found = connections.find(connection);
  if (found == connections.end()) return {};
  return std::get<std::string>(found->second.at("connection").at("id"));
}

std::string FakeNetworkManager::uuid_of(const ObjectPath& connection) const {
  const auto found = connections.find(connection);
  if (found == connections.end()) return {};
  const auto& settings = found->second.at("connection");
  const auto uuid = settings.find("uuid");
  return uuid == settings.end() ? std::string() : std::get<std::string>(uuid->second);
}

std::vector<std::string> FakeNetworkManager::ours_left() const {
  std::vector<std::string> left;
  for (const auto& [path, settings] : connections)
    if (is_our_connection(id_of(path))) left.push_back(id_of(path));
  return left;
}

bool FakeNetworkManager::running() { return is_running; }

Answer<std::vector<WifiDevice>> FakeNetworkManager::wifi_devices() {
  calls.push_back("wifi_devices");
  if (devices_error) return {{}, devices_error};
  return {devices, {}};
}

Answer<DeviceState> FakeNetworkManager::device_state(const ObjectPath&) { return {state(), {}}; }

Answer<std::optional<ActiveConnection>> FakeNetworkManager::active_connection(const ObjectPath&) { return {on, {}}; }

Done FakeNetworkManager::request_scan(const ObjectPath&) {
  calls.push_back("request_scan");
  return std::nullopt;
}

Answer<std::vector<AccessPoint>> FakeNetworkManager::access_points(const ObjectPath&) { return {listed, {}}; }

Answer<ObjectPath> FakeNetworkManager::add_connection(const ConnectionSettings& settings) {
  calls.push_back("add_connection");
  if (add_error) return {{}, add_error};
  last_added_ = "/org/freedesktop/NetworkManager/Settings/" + std::to_string(next_++);
  connections[last_added_] = settings;
  return {last_added_, {}};
}

Answer<ObjectPath> FakeNetworkManager::activate(const ObjectPath& connection, const ObjectPath&) {
  calls.push_back("activate");
  activated.push_back(connection);
  if (auto refused = activate_error(connection)) return {{}, refused};
  on = ActiveConnection{"/org/freedesktop/NetworkManager/ActiveConnection/" + std::to_string(next_++), connection,
                        id_of(connection), uuid_of(connection)};
  return {on->path, {}};
}

Answer<Ipv4> FakeNetworkManager::ipv4(const ObjectPath& active) {
  if (!on || on->path != active) return {{}, {}};
  return {ip, {}};
}

Done FakeNetworkManager::deactivate(const ObjectPath& active) {
  calls.push_back("deactivate");
  if (deactivate_error) return deactivate_error;
  if (on && on->path == active) on.reset();
  return std::nullopt;
}

Done FakeNetworkManager::delete_connection(const ObjectPath& connection) {
  calls.push_back("delete_connection");
  if (delete_error) return delete_error;
  connections.erase(connection);
  if (on && on->connection == connection) on.reset();
  return std::nullopt;
}

}  // namespace quillimar::linux_desktop::network::testing
