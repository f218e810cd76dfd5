#pragma once
// The two IP Helper calls the Wi-Fi steps make (GetAdaptersAddresses, GetBestRoute2), as our
// own interface_id. IPv4 addresses are in host order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillimar::win::wifi {

struct IpAdapter {
  std::string name;  // the GUID in braces, as Windows gives it
  std::string description;
  std::uint32_t interface_index = 0;
  std::vector<std::uint32_t> unicast;   // IPv4, in Windows' order
  std::vector<std::uint32_t> gateways;  // IPv4, in Windows' order
  std::optional<std::uint32_t> dhcp_server;
};

struct AdaptersAnswer {
  std::uint32_t code = 0;
  std::uint32_t size_wanted = 0;  // on ERROR_BUFFER_OVERFLOW
  std::vector<IpAdapter> adapters;
};

struct Route {
  bool found = false;
  std::uint32_t interface_index = 0;
};

class IpHelper {
 public:
  virtual ~IpHelper() = default;
  // GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_GATEWAYS) into a zero-filled buffer of this size.
  virtual AdaptersAnswer adapters(std::uint32_t buffer_size) = 0;
  // GetBestRoute2 with no interface_id and no source.
  virtual Route best_route(std::uint32_t destination) = 0;
};

inline constexpr std::uint32_t error_buffer_overflow = 111;

}  // namespace quillimar::win::wifi
