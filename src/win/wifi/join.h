#pragma once
// Joining the phone's Wi-Fi network, finding the phone's address on it, and leaving it for
// the network the PC came from. The guarded join (for the fast switch) never takes the
// adapter from another network and never moves the PC's internet connection.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/engine/platform.h"
#include "core/qr/code_info.h"
#include "win/wifi/ip_helper.h"
#include "core/clock.h"
#include "win/wifi/wifi_log.h"
#include "win/wifi/windows_events.h"
#include "win/wifi/wlan.h"

namespace quillimar::win::wifi {

using namespace std::chrono_literals;

inline constexpr std::uint32_t five_ghz_above_mhz = 4900;
inline constexpr auto first_listing_limit = 7s;
inline constexpr auto later_listing_limit = 4s;
inline constexpr int join_tries = 4;
inline constexpr auto pause_after_refused_connect = 2s;
inline constexpr auto connection_limit = 15s;
inline constexpr auto connection_poll = 400ms;
inline constexpr auto early_give_up_after = 5s;
inline constexpr int disconnects_before_giving_up = 3;
inline constexpr auto listing_poll = 300ms;
inline constexpr auto pause_when_nothing_listed = 1200ms;
inline constexpr auto rescan_after = 2s;
inline constexpr std::uint32_t usual_phone_address = 0xC0A83101;  // 192.168.49.1

class PhoneNetwork {
 public:
  PhoneNetwork(std::shared_ptr<Wlan> wlan, std::shared_ptr<IpHelper> ip, Clock& clock, WifiLog log);
  PhoneNetwork(const PhoneNetwork&) = delete;
  PhoneNetwork& operator=(const PhoneNetwork&) = delete;

  // Leaves first, then joins; the phone's address, or an error text.
  engine::AddressResult join(const qr::CodeInfo& phone);
  engine::AddressResult join_guarded(const qr::CodeInfo& phone);
  // Deletes our profile and puts the adapter back on the network it was on; never fails.
  void leave();

 private:
  class Run;

  struct JoinedNetwork {
    std::u16string profile;
    std::optional<std::u16string> previous_profile;
    WlanHandle handle = 0;
    Guid interface_id;
  };

  void store(JoinedNetwork joined);
  // The record, when it still belongs to the join with this handle.
  bool still_joining(WlanHandle handle);
  std::optional<JoinedNetwork> take_if(WlanHandle handle);

  std::shared_ptr<Wlan> wlan_;
  std::shared_ptr<IpHelper> ip_;
  Clock& clock_;
  WifiLog log_;
  std::shared_ptr<WindowsEvents> events_;
  std::mutex lock_;
  std::optional<JoinedNetwork> joined_;
};

}  // namespace quillimar::win::wifi
