#include "win/wifi/windows_events.h"

#include <utility>

#include "win/wifi/adapter.h"

namespace quillimar::win::wifi {

namespace {

// wlan_notification_msm_* and wlan_notification_acm_*, with Windows' values.
namespace msm {
constexpr std::uint32_t associating = 1, associated = 2, authenticating = 3, connected = 4,
                        disassociating = 9, disconnected = 10, adapter_operation_mode_change = 14;
}
namespace acm {
constexpr std::uint32_t scan_complete = 7, scan_fail = 8, connection_start = 9, connection_complete = 10,
                        connection_attempt_fail = 11, disconnected = 21;
}

std::optional<std::string> msm_text(const WlanNotification& n, Wlan& wlan) {
  switch (n.code) {
    case msm::associating: return "associating";
    case msm::associated: return "associated";
    case msm::authenticating: return "authenticating";
    case msm::connected: return "link up";
    case msm::disassociating: return "disassociating";
    case msm::disconnected: return "link down: " + describe_wlan_reason(wlan, n.reason);
    case msm::adapter_operation_mode_change: return "operation mode changed";
    default: return std::nullopt;
  }
}

std::optional<std::string> acm_text(const WlanNotification& n, Wlan& wlan) {
  switch (n.code) {
    case acm::scan_complete: return "scan done";
    case acm::scan_fail: return "scan failed: " + describe_wlan_reason(wlan, n.reason);
    case acm::connection_start: return "connecting";
    case acm::connection_complete: return "connection finished: " + describe_wlan_reason(wlan, n.reason);
    case acm::connection_attempt_fail: return "connection attempt failed: " + describe_wlan_reason(wlan, n.reason);
    case acm::disconnected: return "disconnected";
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> windows_event_text(const WlanNotification& notification, Wlan& wlan) {
  // The source decides first because the code numbers overlap: 10 is "link down" from MSM but
  // "connection finished" from ACM.
  return notification.source == WlanNotification::Source::msm ? msm_text(notification, wlan)
                                                               : acm_text(notification, wlan);
}

void WindowsEvents::watch(const Guid& interface_id) {
  {
    // The old texts go before the new id is set, so clearing cannot wipe a text of the new watch.
    std::lock_guard lock(list_lock_);
    texts_.clear();
  }
  std::lock_guard lock(watch_lock_);
  watched_ = interface_id;
}

void WindowsEvents::stop_watching() {
  std::lock_guard lock(watch_lock_);
  // Texts already gathered stay for take_all.
  watched_.reset();
}

void WindowsEvents::receive(const WlanNotification& notification) {
  {
    std::lock_guard lock(watch_lock_);
    // An empty watched_ equals no Guid, so nothing is kept while nothing is watched.
    if (watched_ != notification.interface_id) return;
  }
  // Worded with neither lock held, so watch and take_all need not wait while a reason is
  // described.
  std::optional<std::string> text = windows_event_text(notification, wlan_);
  if (!text) return;
  std::lock_guard lock(list_lock_);
  texts_.push_back(std::move(*text));
}

std::vector<std::string> WindowsEvents::take_all() {
  std::lock_guard lock(list_lock_);
  // The exchange leaves an empty list behind, so each text is handed out once.
  return std::exchange(texts_, {});
}

}  // namespace quillimar::win::wifi
