#include "app/lan/offered_addresses.h"

#include <algorithm>

namespace quillimar::app::lan {

namespace {


bool is_loopback(std::uint32_t address) { return (address >> 24) == 127; }
// The upper 16 bits are compared with 169.254, the IPv4 link-local range.
bool is_link_local(std::uint32_t address) { return (address >> 16) == ((169u << 8) | 254); }

void add_once(std::vector<std::uint32_t>& list, std::uint32_t address) {
  if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
}

}  // namespace

std::vector<std::uint32_t> addresses_to_offer(const std::vector<net::LocalAddress>& local) {
  std::vector<std::uint32_t> lan, link_local;
  for (const net::LocalAddress& a : local) {
    if (is_loopback(a.address) || a.address == 0) continue;
    add_once(is_link_local(a.address) ? link_local : lan, a.address);
  }
  if (!lan.empty()) return lan;
  if (!link_local.empty()) return link_local;
  return {net::loopback_address};
}

}  // namespace quillimar::app::lan
