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
#include "desktop/wifi/joined_record.h"
#include "desktop/wifi/joining_limits.h"
#include "win/wifi/ip_helper.h"
#include "core/clock.h"
#include "win/wifi/wifi_log.h"
#include "win/wifi/windows_events.h"
#include "win/wifi/wlan.h"

namespace quillimar::win::wifi {

using namespace desktop::joining;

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

  // Off the phone's network, its profile deleted, the adapter back where it was.
  void undo(const JoinedNetwork& joined);

  std::shared_ptr<Wlan> wlan_;
  std::shared_ptr<IpHelper> ip_;
  Clock& clock_;
  WifiLog log_;
  std::shared_ptr<WindowsEvents> events_;
  desktop::joining::JoinedRecord<JoinedNetwork, &JoinedNetwork::handle> joined_;
};

}  // namespace quillimar::win::wifi
