#pragma once
// How long joining the phone's network may take, and how often it looks: the same on every
// edition, whatever the system's Wi-Fi service.
#include <chrono>
#include <cstdint>

namespace quillimar::desktop::joining {

using namespace std::chrono_literals;

inline constexpr std::uint32_t five_ghz_above_mhz = 4900;
inline constexpr auto first_listing_limit = 7s;
inline constexpr auto later_listing_limit = 4s;
inline constexpr int join_tries = 4;
inline constexpr auto pause_after_refused_connect = 2s;
inline constexpr auto connection_limit = 15s;
inline constexpr auto connection_poll = 400ms;
// A network that drops this often this soon after it came up is given up on.
inline constexpr auto early_give_up_after = 5s;
inline constexpr int disconnects_before_giving_up = 3;
inline constexpr auto listing_poll = 300ms;
inline constexpr auto pause_when_nothing_listed = 1200ms;
inline constexpr auto rescan_after = 2s;
inline constexpr std::uint32_t usual_phone_address = 0xC0A83101;  // 192.168.49.1

}  // namespace quillimar::desktop::joining
