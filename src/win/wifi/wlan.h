#pragma once
// The few Native Wifi (wlanapi) calls the Wi-Fi steps make, as our own interface_id. The
// Windows side is in win/os; tests script a fake. Every call gives Windows' error code
// (0 for success) and its answer.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillimar::win::wifi {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
  bool operator==(const Guid&) const = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, as Windows names IP adapters.
std::string guid_text(const Guid& guid);

// WLAN_INTERFACE_STATE, with Windows' values.
enum class InterfaceState : std::int32_t {
  not_ready = 0,
  connected = 1,
  ad_hoc_network_formed = 2,
  disconnecting = 3,
  disconnected = 4,
  associating = 5,
  discovering = 6,
  authenticating = 7,
};

using WlanHandle = std::uintptr_t;

inline constexpr std::uint32_t error_invalid_state = 5023;
// Only this many PHY types of a capability are looked at.
inline constexpr std::size_t most_phy_types = 64;

struct WlanInterface {
  Guid guid;
  std::u16string description;  // up to the first NUL
  InterfaceState state = InterfaceState::not_ready;
};

struct WlanConnection {
  InterfaceState state = InterfaceState::not_ready;
  std::u16string profile_name;  // up to the first NUL, at most 256 units
};

struct WlanBss {
  std::uint32_t center_frequency_khz = 0;
  std::int32_t rssi_dbm = 0;
};

template <typename T>
struct WlanAnswer {
  std::uint32_t code = 0;
  T value{};
  bool ok() const { return code == 0; }
};

struct ProfileAnswer {
  std::uint32_t code = 0;
  std::uint32_t reason = 0;  // WLAN_REASON_CODE
};

// A notification from the ACM or MSM source, with the reason code its data carries (MSM
// disconnected, ACM scan fail, ACM connection complete and attempt fail; else 0).
struct WlanNotification {
  enum class Source { acm, msm };
  Source source = Source::acm;
  std::uint32_t code = 0;
  Guid interface_id;
  std::uint32_t reason = 0;
};

class Wlan {
 public:
  virtual ~Wlan() = default;
  // WlanOpenHandle with client version 2.
  virtual WlanAnswer<WlanHandle> open() = 0;
  virtual void close(WlanHandle handle) = 0;
  virtual WlanAnswer<std::vector<WlanInterface>> interfaces(WlanHandle handle) = 0;
  virtual WlanAnswer<InterfaceState> interface_state(WlanHandle handle, const Guid& interface_id) = 0;
  virtual WlanAnswer<WlanConnection> current_connection(WlanHandle handle, const Guid& interface_id) = 0;
  // The dot11_phy_type values WlanGetInterfaceCapability lists, at most the first 64.
  virtual WlanAnswer<std::vector<std::uint32_t>> phy_types(WlanHandle handle, const Guid& interface_id) = 0;
  // ACM and MSM notifications, duplicates ignored, go to `receive` on a Windows thread until
  // stop_notifications or close.
  virtual std::uint32_t watch_notifications(WlanHandle handle,
                                            std::function<void(const WlanNotification&)> receive) = 0;
  virtual void stop_notifications(WlanHandle handle) = 0;
  virtual std::uint32_t scan(WlanHandle handle, const Guid& interface_id) = 0;
  // The SSIDs (their bytes, length capped at 32) of the networks Windows lists.
  virtual WlanAnswer<std::vector<std::string>> available_networks(WlanHandle handle, const Guid& interface_id) = 0;
  // Infrastructure networks with security by this SSID.
  virtual WlanAnswer<std::vector<WlanBss>> bss_list(WlanHandle handle, const Guid& interface_id,
                                                    const std::string& ssid) = 0;
  // An all-user profile, overwriting one of the same name.
  virtual ProfileAnswer set_profile(WlanHandle handle, const Guid& interface_id, const std::u16string& xml) = 0;
  // Profile mode, infrastructure, no SSID or BSSID list, flags 0.
  virtual std::uint32_t connect(WlanHandle handle, const Guid& interface_id, const std::u16string& profile) = 0;
  virtual std::uint32_t disconnect(WlanHandle handle, const Guid& interface_id) = 0;
  virtual std::uint32_t delete_profile(WlanHandle handle, const Guid& interface_id, const std::u16string& profile) = 0;
  // The names of the profiles Windows keeps for this interface.
  virtual WlanAnswer<std::vector<std::u16string>> profile_names(WlanHandle handle, const Guid& interface_id) = 0;
  // WlanReasonCodeToString into 256 units; nothing when it fails.
  virtual std::optional<std::u16string> reason_text(std::uint32_t reason) = 0;
};

}  // namespace quillimar::win::wifi
