#include "win/wifi/hosting.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "win/wifi/adapter.h"

namespace quillimar::win::wifi {

namespace {

// What a device that asks to join gets: a thread that accepts it.
struct Acceptor {
  // Held by shared pointer, so a job still running on its own thread keeps the state and the Wi-Fi
  // Direct object alive after Hosting is gone.
  std::shared_ptr<HostState> state;
  std::shared_ptr<WifiDirect> direct;
  WifiLog log;
  WindowsMessage message;

  // Runs on the job's thread, so it enters the runtime there first. A device that can't be
  // accepted is only logged; the network stays up.
  void accept(const std::string& device_id) const {
    direct->enter_runtime();
    const Made<DirectDevice> device = direct->device_from_id(device_id);
    if (device.result == 0 && device.object) {
      log.write("Wi-Fi Direct: accepted \"" + device_id + "\"");
      state->add_device(device.object);
    } else {
      log.write("Wi-Fi Direct: couldn't accept \"" + device_id + "\": " + message_and_code(device.result, message));
    }
  }
};

}  // namespace

StartThread detached_threads() {
  return [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
}

std::string aborted_text(std::int32_t error) {
  if (error == direct_radio_not_available) return std::string(i18n::text_for("win_wifi_off"));
  if (error == direct_resource_in_use) return std::string(i18n::text_for("win_wifi_direct_busy"));
  return i18n::filled_text_for("win_wifi_direct_error", {{"code", std::to_string(error)}});
}

void StatusQueue::push(PublisherStatusChange change) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(change);
  }
  changed_.notify_all();
}

std::optional<PublisherStatusChange> StatusQueue::take(Clock& clock, Instant deadline) {
  std::unique_lock lock(mutex_);
  // The predicate lets a report pushed before this call count, and keeps a wake-up on an empty
  // queue from reaching front().
  if (!clock.wait_until(changed_, lock, deadline, [this] { return !items_.empty(); })) return std::nullopt;
  const PublisherStatusChange change = items_.front();
  items_.pop_front();
  return change;
}

void HostState::set_last_request(std::optional<Instant> at) {
  std::lock_guard lock(mutex_);
  last_request_ = at;
}

std::optional<Instant> HostState::last_request() {
  std::lock_guard lock(mutex_);
  return last_request_;
}

void HostState::add_device(std::shared_ptr<DirectDevice> device) {
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

// Empties the list under the mutex and hands it over, so the caller can close the devices without
// holding it.
std::vector<std::shared_ptr<DirectDevice>> HostState::take_devices() {
  std::lock_guard lock(mutex_);
  return std::exchange(devices_, {});
}

int HostState::connected_devices() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->connected(); }));
}

Hosting::Hosting(std::shared_ptr<WifiDirect> direct, std::shared_ptr<IpHelper> ip, Clock& clock, WifiLog log,
                 WindowsMessage message, StartThread start_thread)
    : direct_(std::move(direct)),
      ip_(std::move(ip)),
      clock_(clock),
      log_(std::move(log)),
      message_(std::move(message)),
      start_thread_(std::move(start_thread)) {}

Hosting::~Hosting() { stop(); }

engine::AddressResult Hosting::start(const std::string& network_name, const std::string& passphrase) {
  direct_->enter_runtime();
  stop();
  state_->set_last_request(std::nullopt);
  Slot slot;
  if (auto failed = set_up(slot, network_name, passphrase)) return engine::AddressResult::failure(*failed);
  if (auto failed = wait_for_group_owner(slot)) return engine::AddressResult::failure(*failed);
  {
    std::lock_guard lock(lock_);
    slot_ = std::move(slot);
  }
  const std::optional<std::uint32_t> address = own_address();
  log_.write("Wi-Fi Direct network \"" + network_name + "\" is up" +
             (address ? ", this PC is " + qr::ipv4_text(*address) : ""));
  return engine::AddressResult::success(address);
}

// Gives an error text, or nothing on success. Both handlers are in place before the publisher
// starts, so the first status report and the first request have somewhere to go.
std::optional<std::string> Hosting::set_up(Slot& slot, const std::string& network_name,
                                           const std::string& passphrase) {
  const auto failed = [this](HResult result) { return describe_windows_error(result, message_); };
  Made<DirectPublisher> publisher = direct_->make_publisher();
  if (publisher.result != 0) return failed(publisher.result);
  slot.publisher = publisher.object;
  if (HResult r = slot.publisher->advertise_as_group_owner()) return failed(r);
  if (HResult r = slot.publisher->set_legacy_network(network_name, passphrase)) return failed(r);
  slot.statuses = std::make_shared<StatusQueue>();
  if (HResult r = slot.publisher->on_status_changed(
          [statuses = slot.statuses](PublisherStatusChange change) { statuses->push(change); }))
    return failed(r);
  const Acceptor acceptor{state_, direct_, log_, message_};
  // The request's time is noted before the device is accepted, so last_device_joined() moves even
  // when accepting fails. The clock is captured by reference and must outlive the listener.
  Made<DirectListener> listener = direct_->make_listener(
      [acceptor, state = state_, &clock = clock_, start_thread = start_thread_](std::string device_id) {
        state->set_last_request(clock.now());
        start_thread([acceptor, device_id = std::move(device_id)] { acceptor.accept(device_id); });
      });
  if (listener.result != 0) return failed(listener.result);
  slot.listener = listener.object;
  if (HResult r = slot.publisher->start()) return failed(r);
  return std::nullopt;
}

std::optional<std::string> Hosting::wait_for_group_owner(Slot& slot) {
  const Instant deadline = clock_.now() + group_owner_limit;
  for (;;) {
    // Reports other than started and aborted keep the loop going, even past the limit; each take
    // then still gets 1 ms to wait.
    const Instant at_least_a_moment = std::max(deadline, clock_.now() + 1ms);
    const std::optional<PublisherStatusChange> change = slot.statuses->take(clock_, at_least_a_moment);
    if (!change) break;
    if (change->status == static_cast<std::int32_t>(PublisherStatus::started)) return std::nullopt;
    if (change->status == static_cast<std::int32_t>(PublisherStatus::aborted)) {
      slot.publisher->stop();
      return aborted_text(change->error);
    }
  }
  // No deciding report came in time, so the publisher is asked directly once, and a started one
  // counts as success.
  if (slot.publisher->status() == static_cast<std::int32_t>(PublisherStatus::started)) return std::nullopt;
  slot.publisher->stop();
  return std::string(i18n::text_for("win_wifi_direct_didnt_start"));
}

// Looks once before checking the time, then every 300 ms for about 3 s, since the adapter may get
// its address only after the group has started.
std::optional<std::uint32_t> Hosting::own_address() {
  const Instant deadline = clock_.now() + own_address_limit;
  for (;;) {
    for (const IpAdapter& adapter : list_ip_adapters(*ip_)) {
      if (!names_wifi_direct(adapter.description)) continue;
      const auto found = std::find_if(adapter.unicast.begin(), adapter.unicast.end(), is_routable);
      if (found != adapter.unicast.end()) return *found;
    }
    if (clock_.now() >= deadline) return std::nullopt;
    clock_.sleep(own_address_poll);
  }
}

void Hosting::stop() {
  state_->set_last_request(std::nullopt);
  std::lock_guard lock(lock_);
  // With no network up there is nothing to undo, so start() and the destructor can call stop() in
  // either case.
  if (!slot_) return;
  const Slot slot = std::exchange(slot_, std::nullopt).value();
  direct_->enter_runtime();
  slot.publisher->stop();
  for (const auto& device : state_->take_devices()) device->close();
  log_.write("Wi-Fi Direct network stopped");
}

std::optional<Instant> Hosting::last_device_joined() { return state_->last_request(); }

std::optional<int> Hosting::connected_devices() {
  std::lock_guard lock(lock_);
  if (!slot_) return std::nullopt;
  return state_->connected_devices();
}

}  // namespace quillimar::win::wifi
