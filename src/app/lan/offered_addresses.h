#pragma once
// Which of this machine's addresses to tell a person on another computer.
#include <cstdint>
#include <vector>

#include "app/os/datagram.h"

namespace quillimar::app::lan {

// The LAN addresses, in the system's order without repeats; loopback and link-local ones only
// when there is nothing else (link-local first), so the list is never empty.
std::vector<std::uint32_t> addresses_to_offer(const std::vector<net::LocalAddress>& local);

}  // namespace quillimar::app::lan
