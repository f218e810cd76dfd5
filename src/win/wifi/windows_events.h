#pragma once
// What Windows reports about the watched interface_id while a guarded join runs, as short
// texts for the join's log.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win/wifi/wlan.h"

namespace quillimar::win::wifi {

// The text for a notification, or nothing for one the log leaves out.
std::optional<std::string> windows_event_text(const WlanNotification& notification, Wlan& wlan);

// Filled by the notification callback (a Windows thread), emptied by the join's step log.
class WindowsEvents {
 public:
  explicit WindowsEvents(Wlan& wlan) : wlan_(wlan) {}
  void watch(const Guid& interface_id);
  void stop_watching();
  // The callback: keeps the texts of the watched interface_id's notifications.
  void receive(const WlanNotification& notification);
  std::vector<std::string> take_all();

 private:
  Wlan& wlan_;
  std::mutex watch_lock_;
  std::optional<Guid> watched_;
  std::mutex list_lock_;
  std::vector<std::string> texts_;
};

}  // namespace quillimar::win::wifi
