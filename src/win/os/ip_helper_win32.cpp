#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <vector>

#include "core/text/utf16.h"
#include "win/os/wifi_bindings.h"

namespace quillimar::win::wifi::os {

namespace {

std::optional<std::uint32_t> ipv4_of(const SOCKET_ADDRESS& address) {
  if (!address.lpSockaddr || address.lpSockaddr->sa_family != AF_INET) return std::nullopt;
  return ntohl(reinterpret_cast<const sockaddr_in*>(address.lpSockaddr)->sin_addr.s_addr);
}

// Copies all it needs, because the strings and lists point into a buffer that is gone once
// adapters() returns.
IpAdapter adapter_of(const IP_ADAPTER_ADDRESSES& a) {
  IpAdapter out;
  out.name = a.AdapterName ? a.AdapterName : "";
  out.description = a.Description ? text::utf8_from_utf16_lossy(reinterpret_cast<const char16_t*>(a.Description)) : "";
  out.interface_index = a.IfIndex;
  for (auto* u = a.FirstUnicastAddress; u; u = u->Next)
    if (auto ip = ipv4_of(u->Address)) out.unicast.push_back(*ip);
  for (auto* g = a.FirstGatewayAddress; g; g = g->Next)
    if (auto ip = ipv4_of(g->Address)) out.gateways.push_back(*ip);
  out.dhcp_server = ipv4_of(a.Dhcpv4Server);
  return out;
}

class SystemIpHelper final : public IpHelper {
 public:
  // The caller picks the buffer size. If it is too small, the code is ERROR_BUFFER_OVERFLOW and
  // the returned size is what Windows asks for, so the caller can try again.
  AdaptersAnswer adapters(std::uint32_t buffer_size) override {
    std::vector<unsigned char> buffer(buffer_size, 0);
    ULONG size = buffer_size;
    auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    // Windows leaves the gateway list empty unless this flag is given.
    const ULONG code = GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_GATEWAYS, nullptr, first, &size);
    AdaptersAnswer answer{code, size, {}};
    if (code == NO_ERROR)
      for (auto* a = first; a; a = a->Next) answer.adapters.push_back(adapter_of(*a));
    return answer;
  }

  Route best_route(std::uint32_t destination) override {
    SOCKADDR_INET to{};
    to.Ipv4.sin_family = AF_INET;
    to.Ipv4.sin_addr.s_addr = htonl(destination);
    MIB_IPFORWARD_ROW2 row{};
    SOCKADDR_INET source{};
    // With no interface or source address given, Windows chooses by its routing table. A failure
    // returns a default Route.
    if (GetBestRoute2(nullptr, 0, nullptr, &to, 0, &row, &source) != NO_ERROR) return {};
    return {true, row.InterfaceIndex};
  }
};

}  // namespace

std::shared_ptr<IpHelper> system_ip_helper() { return std::make_shared<SystemIpHelper>(); }

}  // namespace quillimar::win::wifi::os
