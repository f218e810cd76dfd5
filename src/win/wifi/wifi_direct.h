#pragma once
// The Wi-Fi Direct runtime classes the hosting steps use (advertisement publisher,
// connection listener, device, password credential), as our own interface_id. Every call that
// can fail gives its HRESULT (0 for success).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillimar::win::wifi {

using HResult = std::uint32_t;

// WiFiDirectAdvertisementPublisherStatus and WiFiDirectError, with Windows' values.
enum class PublisherStatus : std::int32_t { created = 0, started = 1, stopped = 2, aborted = 3 };
inline constexpr std::int32_t direct_radio_not_available = 1;
inline constexpr std::int32_t direct_resource_in_use = 2;

struct PublisherStatusChange {
  std::int32_t status = 0;
  std::int32_t error = 0;
};

class DirectPublisher {
 public:
  virtual ~DirectPublisher() = default;
  // Advertisement: autonomous group owner, listen-state discoverability Normal.
  virtual HResult advertise_as_group_owner() = 0;
  // Legacy settings: enabled, this SSID, a password credential with this passphrase.
  virtual HResult set_legacy_network(const std::string& ssid, const std::string& passphrase) = 0;
  // StatusChanged, on a Windows thread.
  virtual HResult on_status_changed(std::function<void(PublisherStatusChange)> handler) = 0;
  virtual HResult start() = 0;
  virtual void stop() = 0;
  // The publisher's status now; nothing when it cannot be read.
  virtual std::optional<std::int32_t> status() = 0;
};

// Kept while the network is up; dropping it ends the listening.
class DirectListener {
 public:
  virtual ~DirectListener() = default;
};

class DirectDevice {
 public:
  virtual ~DirectDevice() = default;
  virtual bool connected() = 0;  // ConnectionStatus is Connected
  virtual void close() = 0;
};

template <typename T>
struct Made {
  HResult result = 0;
  std::shared_ptr<T> object;
};

class WifiDirect {
 public:
  virtual ~WifiDirect() = default;
  // Initialises the Windows runtime on the calling thread (multi-threaded apartment).
  virtual void enter_runtime() = 0;
  virtual Made<DirectPublisher> make_publisher() = 0;
  // ConnectionRequested gives the asking device's id, on a Windows thread.
  virtual Made<DirectListener> make_listener(std::function<void(std::string device_id)> on_request) = 0;
  // WiFiDirectDevice.FromIdAsync, waited for to the end.
  virtual Made<DirectDevice> device_from_id(const std::string& device_id) = 0;
};

}  // namespace quillimar::win::wifi
