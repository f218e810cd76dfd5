#pragma once
// This PC's own Wi-Fi Direct network: a group owner with a legacy network that the phone
// joins like a hotspot, the devices accepted on it, and taking it down.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/platform.h"
#include "win/wifi/ip_helper.h"
#include "core/clock.h"
#include "win/wifi/wifi_direct.h"
#include "win/wifi/wifi_log.h"
#include "win/wifi/windows_error.h"

namespace quillimar::win::wifi {

using namespace std::chrono_literals;

inline constexpr auto group_owner_limit = 12s;
inline constexpr auto own_address_limit = 3s;
inline constexpr auto own_address_poll = 300ms;

// Runs a job on a thread of its own (each accepted device gets one); tests run it at once.
using StartThread = std::function<void(std::function<void()> job)>;
StartThread detached_threads();

// The publisher's status reports, in order, as its handler hands them over.
class StatusQueue {
 public:
  void push(PublisherStatusChange change);
  // The next report, waiting until the deadline at most.
  std::optional<PublisherStatusChange> take(Clock& clock, Instant deadline);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<PublisherStatusChange> items_;
};

// Shared with the Windows threads that report connection requests and accept devices.
class HostState {
 public:
  void set_last_request(std::optional<Instant> at);
  std::optional<Instant> last_request();
  void add_device(std::shared_ptr<DirectDevice> device);
  std::vector<std::shared_ptr<DirectDevice>> take_devices();
  int connected_devices();

 private:
  std::mutex mutex_;
  std::optional<Instant> last_request_;
  std::vector<std::shared_ptr<DirectDevice>> devices_;
};

class Hosting {
 public:
  Hosting(std::shared_ptr<WifiDirect> direct, std::shared_ptr<IpHelper> ip, Clock& clock, WifiLog log,
          WindowsMessage message, StartThread start_thread = detached_threads());
  Hosting(const Hosting&) = delete;
  Hosting& operator=(const Hosting&) = delete;
  ~Hosting();

  // Stops a running network first; success carries this PC's address on the new one when found.
  engine::AddressResult start(const std::string& network_name, const std::string& passphrase);
  void stop();
  std::optional<Instant> last_device_joined();
  // How many accepted devices are connected; nothing while no network is up.
  std::optional<int> connected_devices();

 private:
  struct Slot {
    std::shared_ptr<DirectPublisher> publisher;
    std::shared_ptr<DirectListener> listener;
    std::shared_ptr<StatusQueue> statuses;
  };

  std::optional<std::string> set_up(Slot& slot, const std::string& network_name, const std::string& passphrase);
  std::optional<std::string> wait_for_group_owner(Slot& slot);
  std::optional<std::uint32_t> own_address();
  void on_request(const std::string& device_id);

  std::shared_ptr<WifiDirect> direct_;
  std::shared_ptr<IpHelper> ip_;
  Clock& clock_;
  WifiLog log_;
  WindowsMessage message_;
  StartThread start_thread_;
  std::shared_ptr<HostState> state_ = std::make_shared<HostState>();
  std::mutex lock_;
  std::optional<Slot> slot_;
};

// The error text for a publisher that reported Aborted with this error.
std::string aborted_text(std::int32_t error);

}  // namespace quillimar::win::wifi
