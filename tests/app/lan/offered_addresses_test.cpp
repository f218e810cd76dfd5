/*
 * Feeds lists of local addresses to addresses_to_offer and compares both the choice and its order.
 */
#include "app/lan/offered_addresses.h"

#include <gtest/gtest.h>

namespace quillimar::app::lan {
namespace {

constexpr std::uint32_t loopback = 0x7F000001;
constexpr std::uint32_t home = 0xC0A80114;        // 192.168.1.20
constexpr std::uint32_t office = 0x0A000005;      // 10.0.0.5
constexpr std::uint32_t link_local = 0xA9FE0102;  // 169.254.1.2

TEST(OfferedAddresses, LanFirstThenLinkLocalThenLoopback) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> local;
    std::vector<std::uint32_t> offered;
  };
  // A better kind pushes the others out instead of preceding them: loopback, office, link-local
  // and home give office and home only. An empty list still yields loopback, so there is always an
  // address to offer.
  const Case cases[] = {
      {"two networks, in the system's order", {loopback, office, link_local, home}, {office, home}},
      {"an address on two interfaces once", {home, loopback, home}, {home}},
      {"only link-local", {loopback, link_local}, {link_local}},
      {"only loopback", {loopback}, {loopback}},
      {"nothing at all", {}, {loopback}},
  };
  for (const Case& c : cases) {
    std::vector<net::LocalAddress> local;
    // The second field is 0 throughout, so only the address varies.
    for (std::uint32_t a : c.local) local.push_back({a, 0});
    EXPECT_EQ(addresses_to_offer(local), c.offered) << c.name;
  }
}

}  // namespace
}  // namespace quillimar::app::lan
