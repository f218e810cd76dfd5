#pragma once
// The few NetworkManager operations the Linux edition needs, as plain values. The real ones
// go over the system bus (linux/os); tests give a stand-in.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillimar::linux_desktop::network {

using ObjectPath = std::string;

// A failed call as the bus gives it: the error's name and NetworkManager's own message.
struct BusError {
  std::string name;
  std::string message;
};

template <class T>
struct Answer {
  T value{};
  std::optional<BusError> error;
  bool ok() const { return !error; }
};

// Nothing, or why the call failed.
using Done = std::optional<BusError>;

// NetworkManager's device states (NMDeviceState) that the decisions look at.
namespace device_state {
inline constexpr std::uint32_t unavailable = 20;
inline constexpr std::uint32_t disconnected = 30;
inline constexpr std::uint32_t prepare = 40;
inline constexpr std::uint32_t secondaries = 90;
inline constexpr std::uint32_t activated = 100;
inline constexpr std::uint32_t failed = 120;
}  // namespace device_state

// Bits of a Wi-Fi device's WirelessCapabilities (NMDeviceWifiCapabilities).
namespace capability {
inline constexpr std::uint32_t access_point = 0x40;
inline constexpr std::uint32_t bands_known = 0x100;
inline constexpr std::uint32_t band_2ghz = 0x200;
inline constexpr std::uint32_t band_5ghz = 0x400;
}  // namespace capability

struct WifiDevice {
  ObjectPath path;
  std::string interface_name;  // "wlp2s0"
  std::uint32_t state = 0;
  std::uint32_t capabilities = 0;
};

struct DeviceState {
  std::uint32_t state = 0;
  std::uint32_t reason = 0;  // NMDeviceStateReason
};

// What a device is on.
struct ActiveConnection {
  ObjectPath path;
  ObjectPath connection;  // the settings it was made from
  std::string id;         // the connection's name
  std::string uuid;       // the connection's own, never used again
};

struct AccessPoint {
  std::string ssid;  // the SSID's bytes
  std::uint32_t frequency_mhz = 0;
  std::uint32_t strength = 0;  // percent
};

struct Ipv4 {
  std::vector<std::uint32_t> addresses;  // host order
  std::optional<std::uint32_t> gateway;
};

// A connection's settings, as NetworkManager takes them: setting name, then key and value.
using SettingValue = std::variant<bool, std::uint32_t, std::string, std::vector<std::uint8_t>, std::vector<std::string>>;
using ConnectionSettings = std::map<std::string, std::map<std::string, SettingValue>>;

class NetworkManager {
 public:
  virtual ~NetworkManager() = default;

  // Whether the service is on the bus at all.
  virtual bool running() = 0;
  // The Wi-Fi devices, in NetworkManager's order.
  virtual Answer<std::vector<WifiDevice>> wifi_devices() = 0;
  virtual Answer<DeviceState> device_state(const ObjectPath& device) = 0;
  // Nothing when the device is on no connection.
  virtual Answer<std::optional<ActiveConnection>> active_connection(const ObjectPath& device) = 0;
  virtual Done request_scan(const ObjectPath& device) = 0;
  virtual Answer<std::vector<AccessPoint>> access_points(const ObjectPath& device) = 0;
  // Kept in memory only, so nothing of ours outlives NetworkManager's run.
  virtual Answer<ObjectPath> add_connection(const ConnectionSettings& settings) = 0;
  // Gives the active connection.
  virtual Answer<ObjectPath> activate(const ObjectPath& connection, const ObjectPath& device) = 0;
  // The IPv4 side of an active connection; empty until it has one.
  virtual Answer<Ipv4> ipv4(const ObjectPath& active) = 0;
  virtual Done deactivate(const ObjectPath& active) = 0;
  virtual Done delete_connection(const ObjectPath& connection) = 0;

  // Whether the program made the connection a device is on. By its name here (connection_settings);
  // one that notes what the program adds knows for sure.
  virtual bool made_by_us(const ActiveConnection& on);
};

}  // namespace quillimar::linux_desktop::network
