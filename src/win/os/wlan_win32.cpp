#include <windows.h>
#include <wlanapi.h>

#include <map>
#include <memory>
#include <mutex>

#include "win/os/wifi_bindings.h"

namespace quillimar::win::wifi::os {

namespace {

constexpr DWORD client_version = 2;
// Capacity, in UTF-16 units, of the fixed name arrays in the Windows structures read with it.
constexpr DWORD most_name_units = 256;

GUID to_windows(const Guid& g) {
  GUID out{};
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  for (int i = 0; i < 8; ++i) out.Data4[i] = g.data4[static_cast<std::size_t>(i)];
  return out;
}

Guid from_windows(const GUID& g) {
  Guid out;
  out.data1 = g.Data1;
  out.data2 = g.Data2;
  out.data3 = g.Data3;
  for (int i = 0; i < 8; ++i) out.data4[static_cast<std::size_t>(i)] = g.Data4[i];
  return out;
}

HANDLE to_handle(WlanHandle h) { return reinterpret_cast<HANDLE>(h); }

// Copies up to the first null or up to the limit, whichever comes first, so an array filled to its
// last unit is not read past its end. With a limit of 256, "ab" followed by a null gives 2 units,
// and 256 units without a null give all 256.
std::u16string bounded(const WCHAR* text, std::size_t most) {
  std::size_t n = 0;
  while (n < most && text[n] != 0) ++n;
  return std::u16string(reinterpret_cast<const char16_t*>(text), n);
}

// The result points into the string's own buffer, so the string must outlive its use and stay
// unmodified.
const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Frees a block allocated by the WLAN API when the scope ends, on early error returns too. A null
// pointer is skipped, which covers calls that failed before allocating. Instances stay local to
// one call, since a copy would free the same block again.
template <typename T>
struct WlanMemory {
  T* data = nullptr;
  ~WlanMemory() {
    if (data) WlanFreeMemory(data);
  }
};

// The notification receivers, by client handle; Windows calls back with the entry as context.
struct Receiver {
  std::function<void(const WlanNotification&)> receive;
};

std::mutex receivers_lock;
// Shared pointers keep a Receiver at a fixed address however the map changes, which matters
// because Windows holds the raw pointer. Hold receivers_lock while using the returned map.
std::map<WlanHandle, std::shared_ptr<Receiver>>& receivers() {
  static std::map<WlanHandle, std::shared_ptr<Receiver>> all;
  return all;
}

// The type behind pData depends on source and code, so both are checked, and then the size, before
// the cast. An MSM notification with code 10 and a full structure gives its wlanReasonCode; an ACM
// scan failure carries a bare reason code instead. The result 0 covers both a successful
// connection and a notification without a reason.
DWORD reason_in(const WLAN_NOTIFICATION_DATA& data) {
  constexpr DWORD msm_disconnected = 10;
  if (data.NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM && data.NotificationCode == msm_disconnected &&
      data.dwDataSize >= sizeof(WLAN_MSM_NOTIFICATION_DATA))
    return static_cast<const WLAN_MSM_NOTIFICATION_DATA*>(data.pData)->wlanReasonCode;
  if (data.NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) return 0;
  switch (data.NotificationCode) {
    case wlan_notification_acm_scan_fail:
      if (data.dwDataSize >= sizeof(WLAN_REASON_CODE)) return *static_cast<const WLAN_REASON_CODE*>(data.pData);
      return 0;
    case wlan_notification_acm_connection_complete:
    case wlan_notification_acm_connection_attempt_fail:
      if (data.dwDataSize >= sizeof(WLAN_CONNECTION_NOTIFICATION_DATA))
        return static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data.pData)->wlanReasonCode;
      return 0;
    default:
      return 0;
  }
}

// Runs on a thread chosen by Windows, without receivers_lock held. The receiver must not call
// stop_notifications or close from here: both wait for running callbacks to finish, so the wait
// would never end.
void WINAPI on_notification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
  if (!data || !context) return;
  const bool msm = data->NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM;
  if (!msm && data->NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) return;
  WlanNotification n;
  n.source = msm ? WlanNotification::Source::msm : WlanNotification::Source::acm;
  n.code = data->NotificationCode;
  n.interface_id = from_windows(data->InterfaceGuid);
  n.reason = reason_in(*data);
  static_cast<Receiver*>(context)->receive(n);
}

// The returned structure borrows the profile string's buffer, so the string must live until
// WlanConnect has returned. In profile mode the SSID comes from the stored profile, which is why
// pDot11Ssid stays null.
WLAN_CONNECTION_PARAMETERS profile_parameters(const std::u16string& profile) {
  WLAN_CONNECTION_PARAMETERS p{};
  p.wlanConnectionMode = wlan_connection_mode_profile;
  p.strProfile = wide(profile);
  p.pDot11Ssid = nullptr;
  p.pDesiredBssidList = nullptr;
  p.dot11BssType = dot11_BSS_type_infrastructure;
  p.dwFlags = 0;
  return p;
}

class SystemWlan final : public Wlan {
 public:
  WlanAnswer<WlanHandle> open() override {
    DWORD negotiated = 0;
    HANDLE handle = nullptr;
    const DWORD code = WlanOpenHandle(client_version, nullptr, &negotiated, &handle);
    return {code, code == ERROR_SUCCESS ? reinterpret_cast<WlanHandle>(handle) : 0};
  }

  void close(WlanHandle handle) override {
    // Closing also ends notifications and waits for a callback in progress, so the receiver is
    // erased only afterwards.
    WlanCloseHandle(to_handle(handle), nullptr);
    std::lock_guard lock(receivers_lock);
    receivers().erase(handle);
  }

  WlanAnswer<std::vector<WlanInterface>> interfaces(WlanHandle handle) override {
    WlanMemory<WLAN_INTERFACE_INFO_LIST> list;
    const DWORD code = WlanEnumInterfaces(to_handle(handle), nullptr, &list.data);
    // Success without a list becomes an error, so code 0 means a list was really read. A list with
    // no items is still a success with an empty vector.
    if (code != ERROR_SUCCESS || !list.data) return {code == ERROR_SUCCESS ? ERROR_NOT_FOUND : code, {}};
    std::vector<WlanInterface> out;
    for (DWORD i = 0; i < list.data->dwNumberOfItems; ++i) {
      const WLAN_INTERFACE_INFO& info = list.data->InterfaceInfo[i];
      // The state is cast by number, so InterfaceState has to keep the values of
      // WLAN_INTERFACE_STATE.
      out.push_back({from_windows(info.InterfaceGuid), bounded(info.strInterfaceDescription, most_name_units),
                     static_cast<InterfaceState>(info.isState)});
    }
    return {0, std::move(out)};
  }

  WlanAnswer<InterfaceState> interface_state(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    DWORD size = 0;
    WlanMemory<void> data;
    const DWORD code = WlanQueryInterface(to_handle(handle), &g, wlan_intf_opcode_interface_state, nullptr, &size,
                                          &data.data, nullptr);
    // The size is checked before the cast; a successful call with too short a block is answered as
    // ERROR_INVALID_DATA.
    if (code != ERROR_SUCCESS || !data.data || size < sizeof(WLAN_INTERFACE_STATE))
      return {code == ERROR_SUCCESS ? ERROR_INVALID_DATA : code, {}};
    return {0, static_cast<InterfaceState>(*static_cast<WLAN_INTERFACE_STATE*>(data.data))};
  }

  WlanAnswer<WlanConnection> current_connection(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    DWORD size = 0;
    WlanMemory<void> data;
    const DWORD code = WlanQueryInterface(to_handle(handle), &g, wlan_intf_opcode_current_connection, nullptr,
                                          &size, &data.data, nullptr);
    if (code != ERROR_SUCCESS || !data.data || size < sizeof(WLAN_CONNECTION_ATTRIBUTES))
      return {code == ERROR_SUCCESS ? ERROR_INVALID_DATA : code, {}};
    const auto* attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data.data);
    return {0, {static_cast<InterfaceState>(attributes->isState), bounded(attributes->strProfileName, most_name_units)}};
  }

  WlanAnswer<std::vector<std::uint32_t>> phy_types(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    WlanMemory<WLAN_INTERFACE_CAPABILITY> capability;
    const DWORD code = WlanGetInterfaceCapability(to_handle(handle), &g, nullptr, &capability.data);
    if (code != ERROR_SUCCESS || !capability.data) return {code == ERROR_SUCCESS ? ERROR_INVALID_DATA : code, {}};
    const DWORD listed = std::min<DWORD>(capability.data->dwNumberOfSupportedPhys, most_phy_types);
    std::vector<std::uint32_t> out;
    // Two limits apply: most_phy_types caps what is reported, and WLAN_MAX_PHY_INDEX is the length
    // of the array being read.
    for (DWORD i = 0; i < listed && i < WLAN_MAX_PHY_INDEX; ++i) out.push_back(capability.data->dot11PhyTypes[i]);
    return {0, std::move(out)};
  }

  std::uint32_t watch_notifications(WlanHandle handle, std::function<void(const WlanNotification&)> receive) override {
    auto receiver = std::make_shared<Receiver>(Receiver{std::move(receive)});
    {
      // The receiver is stored before registering because callbacks may start before
      // WlanRegisterNotification returns. The lock is released first, so it is never held during
      // that call.
      std::lock_guard lock(receivers_lock);
      receivers()[handle] = receiver;
    }
    return WlanRegisterNotification(to_handle(handle), WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM,
                                    TRUE, on_notification, receiver.get(), nullptr, nullptr);
  }

  void stop_notifications(WlanHandle handle) override {
    // Windows has delivered its last callback once this returns; only then may the receiver go.
    WlanRegisterNotification(to_handle(handle), WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr,
                             nullptr);
    std::lock_guard lock(receivers_lock);
    receivers().erase(handle);
  }

  std::uint32_t scan(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    // Success only means the scan was started; its end or failure arrives as an ACM notification.
    return WlanScan(to_handle(handle), &g, nullptr, nullptr, nullptr);
  }

  WlanAnswer<std::vector<std::string>> available_networks(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    WlanMemory<WLAN_AVAILABLE_NETWORK_LIST> list;
    const DWORD code = WlanGetAvailableNetworkList(to_handle(handle), &g, 0, nullptr, &list.data);
    if (code != ERROR_SUCCESS || !list.data) return {code == ERROR_SUCCESS ? ERROR_INVALID_DATA : code, {}};
    std::vector<std::string> out;
    for (DWORD i = 0; i < list.data->dwNumberOfItems; ++i) {
      const DOT11_SSID& ssid = list.data->Network[i].dot11Ssid;
      const ULONG length = std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
      // An SSID is raw bytes that may contain zeros and has no terminator, so the length is passed
      // explicitly. Repeated names are kept.
      out.emplace_back(reinterpret_cast<const char*>(ssid.ucSSID), length);
    }
    return {0, std::move(out)};
  }

  WlanAnswer<std::vector<WlanBss>> bss_list(WlanHandle handle, const Guid& interface_id, const std::string& ssid) override {
    const GUID g = to_windows(interface_id);
    DOT11_SSID wanted{};
    // Cuts the name to the 32 bytes the structure holds, so a 40-byte name copies only its first
    // 32.
    wanted.uSSIDLength = static_cast<ULONG>(std::min<std::size_t>(ssid.size(), DOT11_SSID_MAX_LENGTH));
    std::copy_n(ssid.begin(), wanted.uSSIDLength, wanted.ucSSID);
    WlanMemory<WLAN_BSS_LIST> list;
    // Given an SSID, Windows also matches the network type and security flag: TRUE limits the
    // result to secured infrastructure networks.
    const DWORD code =
        WlanGetNetworkBssList(to_handle(handle), &g, &wanted, dot11_BSS_type_infrastructure, TRUE, nullptr, &list.data);
    if (code != ERROR_SUCCESS || !list.data) return {code == ERROR_SUCCESS ? ERROR_INVALID_DATA : code, {}};
    std::vector<WlanBss> out;
    for (DWORD i = 0; i < list.data->dwNumberOfItems; ++i)
      out.push_back({list.data->wlanBssEntries[i].ulChCenterFrequency, list.data->wlanBssEntries[i].lRssi});
    return {0, std::move(out)};
  }

  ProfileAnswer set_profile(WlanHandle handle, const Guid& interface_id, const std::u16string& xml) override {
    const GUID g = to_windows(interface_id);
    DWORD reason = 0;
    // TRUE lets an existing profile of the same name be overwritten. When Windows rejects the XML,
    // reason says why and can be passed to reason_text.
    const DWORD code = WlanSetProfile(to_handle(handle), &g, 0, wide(xml), nullptr, TRUE, nullptr, &reason);
    return {code, reason};
  }

  std::uint32_t connect(WlanHandle handle, const Guid& interface_id, const std::u16string& profile) override {
    const GUID g = to_windows(interface_id);
    WLAN_CONNECTION_PARAMETERS parameters = profile_parameters(profile);
    // Returns once the attempt has started; its outcome arrives through the notifications.
    return WlanConnect(to_handle(handle), &g, &parameters, nullptr);
  }

  std::uint32_t disconnect(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    return WlanDisconnect(to_handle(handle), &g, nullptr);
  }

  std::uint32_t delete_profile(WlanHandle handle, const Guid& interface_id, const std::u16string& profile) override {
    const GUID g = to_windows(interface_id);
    return WlanDeleteProfile(to_handle(handle), &g, wide(profile), nullptr);
  }

  WlanAnswer<std::vector<std::u16string>> profile_names(WlanHandle handle, const Guid& interface_id) override {
    const GUID g = to_windows(interface_id);
    PWLAN_PROFILE_INFO_LIST list = nullptr;
    const DWORD code = WlanGetProfileList(to_handle(handle), &g, nullptr, &list);
    WlanAnswer<std::vector<std::u16string>> answer{code, {}};
    // Unlike the other list queries, a null list with a success code is returned as success with
    // no names.
    if (code != ERROR_SUCCESS || list == nullptr) return answer;
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
      answer.value.push_back(bounded(list->ProfileInfo[i].strProfileName, WLAN_MAX_NAME_LENGTH));
    }
    WlanFreeMemory(list);
    return answer;
  }

  std::optional<std::u16string> reason_text(std::uint32_t reason) override {
    WCHAR text[256] = {};
    // The buffer size is counted in characters, not bytes.
    if (WlanReasonCodeToString(reason, 256, text, nullptr) != ERROR_SUCCESS) return std::nullopt;
    return bounded(text, 256);
  }
};

}  // namespace

std::shared_ptr<Wlan> system_wlan() { return std::make_shared<SystemWlan>(); }

}  // namespace quillimar::win::wifi::os
