#include "fakes.h"

#include <algorithm>

#include "core/text/utf16.h"

namespace quillimar::win::wifi::testing {

WlanAnswer<WlanHandle> FakeWlan::open() {
  // Recorded before the result is decided, so a failed open appears in calls too.
  calls.push_back("open");
  if (open_code != 0) return {open_code, 0};
  // Each success gives a new number, so a close can be matched to its open.
  return {0, next_handle_++};
}

void FakeWlan::close(WlanHandle handle) {
  calls.push_back("close");
  closed.push_back(handle);
}

WlanAnswer<std::vector<WlanInterface>> FakeWlan::interfaces(WlanHandle) {
  calls.push_back("interfaces");
  if (interfaces_code != 0) return {interfaces_code, {}};
  return {0, listed};
}

// Asks the test's function each time, so the state can change between calls. Like the other
// queries that don't touch calls, it leaves the recorded order undisturbed however often it is
// polled.
WlanAnswer<InterfaceState> FakeWlan::interface_state(WlanHandle, const Guid&) { return state(); }

WlanAnswer<WlanConnection> FakeWlan::current_connection(WlanHandle, const Guid&) { return connection; }

WlanAnswer<std::vector<std::uint32_t>> FakeWlan::phy_types(WlanHandle, const Guid& interface_id) {
  calls.push_back("phy_types");
  const auto found = phys.find(interface_id.data1);
  if (found != phys.end()) return found->second;
  // Unless phys has an entry, the adapter is one for 2.4 and 5 GHz.
  return {0, {5, 6, 7, 4, 8, 10}};
}

std::uint32_t FakeWlan::watch_notifications(WlanHandle, std::function<void(const WlanNotification&)> receive) {
  calls.push_back("watch");
  // Tests send notifications by calling receiver. There is only one, so a second watch replaces
  // the first.
  receiver = std::move(receive);
  return 0;
}

void FakeWlan::stop_notifications(WlanHandle) {
  calls.push_back("stop watching");
  // From here on receiver is empty, and calling it would throw; a test that sends notifications
  // late has to check first.
  receiver = nullptr;
}

std::uint32_t FakeWlan::scan(WlanHandle, const Guid&) {
  ++scans;
  return 0;
}

WlanAnswer<std::vector<std::string>> FakeWlan::available_networks(WlanHandle, const Guid&) {
  if (networks) return networks();
  return {0, {"Home"}};
}

WlanAnswer<std::vector<WlanBss>> FakeWlan::bss_list(WlanHandle, const Guid&, const std::string&) { return bss; }

ProfileAnswer FakeWlan::set_profile(WlanHandle, const Guid&, const std::u16string& xml) {
  calls.push_back("set_profile");
  xml_given.push_back(xml);
  return profile_answer;
}

std::uint32_t FakeWlan::connect(WlanHandle, const Guid&, const std::u16string& profile) {
  calls.push_back("connect");
  connects.push_back(profile);
  // The answer can depend on the profile, so a test can let one connect and another fail.
  return connect_answer(profile);
}

std::uint32_t FakeWlan::disconnect(WlanHandle, const Guid&) {
  calls.push_back("disconnect");
  ++disconnects;
  return 0;
}

std::uint32_t FakeWlan::delete_profile(WlanHandle, const Guid&, const std::u16string& profile) {
  calls.push_back("delete_profile");
  deleted.push_back(profile);
  return 0;
}

WlanAnswer<std::vector<std::u16string>> FakeWlan::profile_names(WlanHandle, const Guid& interface_id) {
  calls.push_back("profile_names");
  // An interface without an entry gets an empty list and code 0, not a failure.
  return {0, profiles[interface_id.data1]};
}

std::optional<std::u16string> FakeWlan::reason_text(std::uint32_t reason) {
  const auto found = reasons.find(reason);
  if (found == reasons.end()) return std::nullopt;
  return found->second;
}

AdaptersAnswer FakeIp::adapters(std::uint32_t buffer_size) {
  sizes_asked.push_back(buffer_size);
  // Scripted answers are used up first, one per call, whatever size was asked for; after that each
  // call succeeds.
  if (!scripted.empty()) {
    AdaptersAnswer answer = scripted.front();
    scripted.pop_front();
    return answer;
  }
  return {0, 0, adapters_listed};
}

namespace {

class FakePublisher final : public DirectPublisher {
 public:
  explicit FakePublisher(FakeDirect& owner) : owner_(owner) {}
  HResult advertise_as_group_owner() override { return owner_.script.advertise; }
  HResult set_legacy_network(const std::string& ssid, const std::string& passphrase) override {
    owner_.ssid = ssid;
    owner_.passphrase = passphrase;
    return owner_.script.legacy;
  }
  HResult on_status_changed(std::function<void(PublisherStatusChange)> handler) override {
    owner_.status_handler = std::move(handler);
    return owner_.script.subscribe;
  }
  HResult start() override {
    if (owner_.script.start != 0) return owner_.script.start;
    // The changes arrive before start returns, on the caller's thread. A script with changes
    // therefore needs on_status_changed to have been called first, and a failing start sends none.
    for (const auto& change : owner_.script.on_start) owner_.status_handler(change);
    return 0;
  }
  void stop() override { ++owner_.stops; }
  std::optional<std::int32_t> status() override { return owner_.script.final_status; }

 private:
  FakeDirect& owner_;
};

// Dropping the listener ends the requests, as on Windows.
class FakeListener final : public DirectListener {
 public:
  explicit FakeListener(FakeDirect& owner) : owner_(owner) {}
  // The handler is shared through the owner, so only one listener should be alive at a time: an
  // older one going away would clear the newer one's handler.
  ~FakeListener() override { owner_.request_handler = nullptr; }

 private:
  FakeDirect& owner_;
};

}  // namespace

Made<DirectPublisher> FakeDirect::make_publisher() {
  if (publisher_result != 0) return {publisher_result, nullptr};
  return {0, std::make_shared<FakePublisher>(*this)};
}

Made<DirectListener> FakeDirect::make_listener(std::function<void(std::string)> on_request) {
  if (listener_result != 0) return {listener_result, nullptr};
  // Stored only on success; tests make a request by calling request_handler while the listener
  // lives.
  request_handler = std::move(on_request);
  return {0, std::make_shared<FakeListener>(*this)};
}

Made<DirectDevice> FakeDirect::device_from_id(const std::string& device_id) {
  const auto found = devices.find(device_id);
  // 0x80070490 is Windows' "element not found". An entry in devices can itself carry a failure
  // code, since it is returned as it stands.
  if (found == devices.end()) return {0x80070490, nullptr};
  return found->second;
}

}  // namespace quillimar::win::wifi::testing
