#include "linux/network/connection_settings.h"

#include <cstdio>

#include "core/crypto/crypto.h"

namespace quillimar::linux_desktop::network {

namespace {

constexpr std::string_view our_prefix = "Quillimar ";

// A random (version 4) UUID: NetworkManager wants one per connection.
std::string new_uuid() {
  Bytes b = crypto::random_bytes(16);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

ConnectionSettings wifi_settings(const std::string& network_name, const std::string& passphrase, const char* mode) {
  return {
      {"connection",
       {{"id", connection_name_for(network_name)},
        {"uuid", new_uuid()},
        {"type", std::string("802-11-wireless")},
        {"autoconnect", false}}},
      {"802-11-wireless",
       {{"ssid", std::vector<std::uint8_t>(network_name.begin(), network_name.end())}, {"mode", std::string(mode)}}},
      {"802-11-wireless-security", {{"key-mgmt", std::string("wpa-psk")}, {"psk", passphrase}}},
  };
}

}  // namespace

std::string connection_name_for(std::string_view network_name) { return std::string(our_prefix) + std::string(network_name); }

bool is_our_connection(std::string_view id) { return id.substr(0, our_prefix.size()) == our_prefix; }

bool NetworkManager::made_by_us(const ActiveConnection& on) { return is_our_connection(on.id); }

std::string_view network_name_of(std::string_view our_connection_id) {
  return our_connection_id.substr(our_prefix.size());
}

ConnectionSettings join_settings(const qr::CodeInfo& phone, bool keep_default_route) {
  ConnectionSettings settings = wifi_settings(phone.network_name, phone.passphrase, "infrastructure");
  settings["ipv4"] = {{"method", std::string("auto")}, {"never-default", keep_default_route}};
  return settings;
}

ConnectionSettings hotspot_settings(const std::string& network_name, const std::string& passphrase) {
  ConnectionSettings settings = wifi_settings(network_name, passphrase, "ap");
  auto& security = settings["802-11-wireless-security"];
  security["proto"] = std::vector<std::string>{"rsn"};
  security["pairwise"] = std::vector<std::string>{"ccmp"};
  security["group"] = std::vector<std::string>{"ccmp"};
  settings["ipv4"] = {{"method", std::string("shared")}};
  settings["ipv6"] = {{"method", std::string("ignore")}};
  return settings;
}

}  // namespace quillimar::linux_desktop::network
