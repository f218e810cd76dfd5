// The stand-in Native Wifi library: Windows' calls that Quillimar.exe makes, answered from
// PhoneNetwork. Its adapter is the Wine adapter that holds the described address, so the
// program finds its IP side (address, gateway) through Wine's own IP Helper.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <wlanapi.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/text/utf16.h"
#include "phone_network.h"

using quillimar::standin::PhoneNetwork;
using quillimar::standin::State;

namespace {

HMODULE self = nullptr;
SRWLOCK network_lock = SRWLOCK_INIT;
std::unique_ptr<PhoneNetwork> network;  // made at the first call of the process
GUID adapter_guid{};

std::filesystem::path beside_this_library(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  return std::filesystem::path(path).parent_path() / name;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as Windows names adapters.
bool guid_from_text(const char* text, GUID& out) {
  unsigned long d1 = 0;
  unsigned d2 = 0, d3 = 0, b[8] = {};
  if (std::sscanf(text, "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5], &b[6], &b[7]) != 11)
    return false;
  out.Data1 = d1;
  out.Data2 = static_cast<unsigned short>(d2);
  out.Data3 = static_cast<unsigned short>(d3);
  for (int i = 0; i < 8; ++i) out.Data4[i] = static_cast<unsigned char>(b[i]);
  return true;
}

bool find_adapter(const std::string& address, GUID& out) {
  std::vector<unsigned char> buffer(64 * 1024);
  ULONG size = static_cast<ULONG>(buffer.size());
  auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  if (GetAdaptersAddresses(AF_INET, 0, nullptr, first, &size) != NO_ERROR) return false;
  for (auto* a = first; a; a = a->Next)
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
      if (in->sin_family == AF_INET && inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && address == text)
        return guid_from_text(a->AdapterName, out);
    }
  return false;
}

// The network under the lock, until the end of the caller's statement or of its name's scope.
class Locked {
 public:
  Locked() {
    AcquireSRWLockExclusive(&network_lock);
    if (network) return;
    auto description = quillimar::standin::read_description(beside_this_library(L"wlanapi-phone-network.txt"));
    network = std::make_unique<PhoneNetwork>(description, beside_this_library(L"wlanapi-journal.txt"));
    if (!find_adapter(description.adapter_address, adapter_guid))
      network->note("no Wine adapter holds " + description.adapter_address + "; the join will find no address");
  }
  ~Locked() { ReleaseSRWLockExclusive(&network_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  PhoneNetwork* operator->() const { return network.get(); }
};

Locked the_network() { return {}; }

bool ours(const GUID* interface_guid) { return interface_guid && IsEqualGUID(*interface_guid, adapter_guid); }

template <typename T>
T* allocated(std::size_t bytes = sizeof(T)) {
  return static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
}

void copy_name(WCHAR* into, std::size_t units, const std::u16string& name) {
  const std::size_t n = std::min(name.size(), units - 1);
  std::memcpy(into, name.data(), n * sizeof(WCHAR));
  into[n] = 0;
}

void fill_ssid(DOT11_SSID& ssid, const std::string& bytes) {
  ssid.uSSIDLength = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), DOT11_SSID_MAX_LENGTH));
  std::memcpy(ssid.ucSSID, bytes.data(), ssid.uSSIDLength);
}

std::u16string text_of(LPCWSTR text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

constexpr WCHAR adapter_description[] = L"Stand-in Wi-Fi adapter";
constexpr DWORD error_invalid_state = 5023;

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

DWORD WINAPI WlanOpenHandle(DWORD, PVOID, PDWORD negotiated, PHANDLE handle) {
  if (!negotiated || !handle) return ERROR_INVALID_PARAMETER;
  the_network()->note("WlanOpenHandle");
  *negotiated = 2;
  *handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x51A7D));
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanCloseHandle(HANDLE, PVOID) { return ERROR_SUCCESS; }

VOID WINAPI WlanFreeMemory(PVOID memory) {
  if (memory) HeapFree(GetProcessHeap(), 0, memory);
}

DWORD WINAPI WlanEnumInterfaces(HANDLE, PVOID, PWLAN_INTERFACE_INFO_LIST* list) {
  const Locked n = the_network();
  // These headers give the list's entries as a flexible array: the one entry comes on top.
  auto* out = allocated<WLAN_INTERFACE_INFO_LIST>(sizeof(WLAN_INTERFACE_INFO_LIST) + sizeof(WLAN_INTERFACE_INFO));
  if (!out) return ERROR_NOT_ENOUGH_MEMORY;
  out->dwNumberOfItems = 1;
  out->InterfaceInfo[0].InterfaceGuid = adapter_guid;
  std::memcpy(out->InterfaceInfo[0].strInterfaceDescription, adapter_description, sizeof adapter_description);
  out->InterfaceInfo[0].isState = static_cast<WLAN_INTERFACE_STATE>(n->state());
  *list = out;
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanQueryInterface(HANDLE, const GUID* interface_guid, WLAN_INTF_OPCODE opcode, PVOID, PDWORD size,
                                PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
  if (!ours(interface_guid) || !size || !data) return ERROR_INVALID_PARAMETER;
  const Locked n = the_network();
  if (type) *type = wlan_opcode_value_type_query_only;
  if (opcode == wlan_intf_opcode_interface_state) {
    auto* state = allocated<WLAN_INTERFACE_STATE>();
    *state = static_cast<WLAN_INTERFACE_STATE>(n->state());
    *size = sizeof *state;
    *data = state;
    return ERROR_SUCCESS;
  }
  if (opcode == wlan_intf_opcode_current_connection) {
    const auto profile = n->connected_profile();
    if (!profile) return error_invalid_state;
    auto* attributes = allocated<WLAN_CONNECTION_ATTRIBUTES>();
    attributes->isState = wlan_interface_state_connected;
    attributes->wlanConnectionMode = wlan_connection_mode_profile;
    copy_name(attributes->strProfileName, WLAN_MAX_NAME_LENGTH, *profile);
    *size = sizeof *attributes;
    *data = attributes;
    return ERROR_SUCCESS;
  }
  return ERROR_NOT_SUPPORTED;
}

DWORD WINAPI WlanGetInterfaceCapability(HANDLE, const GUID* interface_guid, PVOID,
                                        PWLAN_INTERFACE_CAPABILITY* capability) {
  if (!ours(interface_guid) || !capability) return ERROR_INVALID_PARAMETER;
  auto* out = allocated<WLAN_INTERFACE_CAPABILITY>();
  out->interfaceType = wlan_interface_type_native_802_11;
  out->dwNumberOfSupportedPhys = 3;
  out->dot11PhyTypes[0] = dot11_phy_type_erp;
  out->dot11PhyTypes[1] = dot11_phy_type_ht;
  out->dot11PhyTypes[2] = static_cast<DOT11_PHY_TYPE>(8);  // VHT, which these headers lack
  *capability = out;
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanRegisterNotification(HANDLE, DWORD, WINBOOL, WLAN_NOTIFICATION_CALLBACK, PVOID, PVOID,
                                      PDWORD previous) {
  if (previous) *previous = WLAN_NOTIFICATION_SOURCE_NONE;
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanScan(HANDLE, const GUID* interface_guid, PDOT11_SSID, PWLAN_RAW_DATA, PVOID) {
  return ours(interface_guid) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The phone's network when it is listed, and always a neighbour's.
DWORD WINAPI WlanGetAvailableNetworkList(HANDLE, const GUID* interface_guid, DWORD, PVOID,
                                         PWLAN_AVAILABLE_NETWORK_LIST* list) {
  if (!ours(interface_guid) || !list) return ERROR_INVALID_PARAMETER;
  const Locked n = the_network();
  const auto& d = n->description();
  const DWORD count = d.listed ? 2 : 1;
  auto* out = allocated<WLAN_AVAILABLE_NETWORK_LIST>(sizeof(WLAN_AVAILABLE_NETWORK_LIST) +
                                                     sizeof(WLAN_AVAILABLE_NETWORK) * (count - 1));
  out->dwNumberOfItems = count;
  fill_ssid(out->Network[0].dot11Ssid, "Neighbours");
  if (d.listed) fill_ssid(out->Network[1].dot11Ssid, d.ssid);
  for (DWORD i = 0; i < count; ++i) {
    out->Network[i].dot11BssType = dot11_BSS_type_infrastructure;
    out->Network[i].bNetworkConnectable = TRUE;
    out->Network[i].bSecurityEnabled = TRUE;
    out->Network[i].wlanSignalQuality = 80;
  }
  *list = out;
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanGetNetworkBssList(HANDLE, const GUID* interface_guid, const PDOT11_SSID ssid, DOT11_BSS_TYPE,
                                   WINBOOL, PVOID, PWLAN_BSS_LIST* list) {
  if (!ours(interface_guid) || !list) return ERROR_INVALID_PARAMETER;
  const Locked n = the_network();
  const auto& d = n->description();
  const bool phone = d.listed && ssid && std::string(reinterpret_cast<const char*>(ssid->ucSSID), ssid->uSSIDLength) == d.ssid;
  auto* out = allocated<WLAN_BSS_LIST>();
  out->dwTotalSize = sizeof(WLAN_BSS_LIST);
  out->dwNumberOfItems = phone ? 1 : 0;
  if (phone) {
    fill_ssid(out->wlanBssEntries[0].dot11Ssid, d.ssid);
    out->wlanBssEntries[0].ulChCenterFrequency = 2'437'000;
    out->wlanBssEntries[0].lRssi = -48;
  }
  *list = out;
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanSetProfile(HANDLE, const GUID* interface_guid, DWORD, LPCWSTR xml, LPCWSTR, WINBOOL, PVOID,
                            DWORD* reason) {
  if (!ours(interface_guid) || !xml || !reason) return ERROR_INVALID_PARAMETER;
  std::uint32_t why = 0;
  const bool kept = the_network()->set_profile(text_of(xml), why);
  *reason = why;
  return kept ? ERROR_SUCCESS : ERROR_BAD_PROFILE;
}

DWORD WINAPI WlanConnect(HANDLE, const GUID* interface_guid, const PWLAN_CONNECTION_PARAMETERS parameters, PVOID) {
  if (!ours(interface_guid) || !parameters || parameters->wlanConnectionMode != wlan_connection_mode_profile)
    return ERROR_INVALID_PARAMETER;
  return the_network()->connect(text_of(parameters->strProfile));
}

DWORD WINAPI WlanDisconnect(HANDLE, const GUID* interface_guid, PVOID) {
  if (!ours(interface_guid)) return ERROR_INVALID_PARAMETER;
  the_network()->disconnect();
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanDeleteProfile(HANDLE, const GUID* interface_guid, LPCWSTR name, PVOID) {
  if (!ours(interface_guid) || !name) return ERROR_INVALID_PARAMETER;
  return the_network()->delete_profile(text_of(name)) ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

DWORD WINAPI WlanGetProfileList(HANDLE, const GUID* interface_guid, PVOID, PWLAN_PROFILE_INFO_LIST* list) {
  if (!ours(interface_guid) || !list) return ERROR_INVALID_PARAMETER;
  const auto names = the_network()->profile_names();
  const std::size_t count = std::max<std::size_t>(names.size(), 1);
  auto* out = allocated<WLAN_PROFILE_INFO_LIST>(sizeof(WLAN_PROFILE_INFO_LIST) + sizeof(WLAN_PROFILE_INFO) * (count - 1));
  out->dwNumberOfItems = static_cast<DWORD>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) copy_name(out->ProfileInfo[i].strProfileName, WLAN_MAX_NAME_LENGTH, names[i]);
  *list = out;
  return ERROR_SUCCESS;
}

DWORD WINAPI WlanReasonCodeToString(DWORD reason, DWORD units, PWCHAR text, PVOID) {
  if (!text || units == 0) return ERROR_INVALID_PARAMETER;
  _snwprintf(text, units, L"stand-in reason %lu", reason);
  text[units - 1] = 0;
  return ERROR_SUCCESS;
}

}  // extern "C"
