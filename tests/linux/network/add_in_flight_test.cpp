// A stop or a leave while NetworkManager is still adding our connection (a password prompt
// can hold it that long) waits for it and takes down what comes of it, so that the program's
// last take-down, just before it ends, leaves nothing of ours.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "fake_network_manager.h"
#include "linux/network/hotspot.h"
#include "linux/network/join.h"
#include "support/stepping_clock.h"

namespace quillimar::linux_desktop::network {
namespace {

using testing::FakeNetworkManager;

// The fake, one call at a time, whose add_connection waits until the test lets it finish.
class HeldAdd final : public NetworkManager {
  template <typename Call>
  auto call(Call c) {
    std::lock_guard lock(calls_);
    return c();
  }

 public:
  FakeNetworkManager& fake() { return *fake_; }
  void wait_until_adding() {
    std::unique_lock lock(hold_);
    changed_.wait(lock, [this] { return adding_; });
  }
  void let_add_finish() {
    std::lock_guard lock(hold_);
    released_ = true;
    changed_.notify_all();
  }

  bool running() override { return call([&] { return fake_->running(); }); }
  Answer<std::vector<WifiDevice>> wifi_devices() override { return call([&] { return fake_->wifi_devices(); }); }
  Answer<DeviceState> device_state(const ObjectPath& d) override { return call([&] { return fake_->device_state(d); }); }
  Answer<std::optional<ActiveConnection>> active_connection(const ObjectPath& d) override {
    return call([&] { return fake_->active_connection(d); });
  }
  Done request_scan(const ObjectPath& d) override { return call([&] { return fake_->request_scan(d); }); }
  Answer<std::vector<AccessPoint>> access_points(const ObjectPath& d) override {
    return call([&] { return fake_->access_points(d); });
  }
  Answer<ObjectPath> add_connection(const ConnectionSettings& settings) override {
    {
      std::unique_lock lock(hold_);
      adding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    return call([&] { return fake_->add_connection(settings); });
  }
  Answer<ObjectPath> activate(const ObjectPath& c, const ObjectPath& d) override {
    return call([&] { return fake_->activate(c, d); });
  }
  Answer<Ipv4> ipv4(const ObjectPath& a) override { return call([&] { return fake_->ipv4(a); }); }
  Done deactivate(const ObjectPath& a) override { return call([&] { return fake_->deactivate(a); }); }
  Done delete_connection(const ObjectPath& c) override { return call([&] { return fake_->delete_connection(c); }); }

 private:
  std::shared_ptr<FakeNetworkManager> fake_ = std::make_shared<FakeNetworkManager>();
  std::mutex calls_;
  std::mutex hold_;
  std::condition_variable changed_;
  bool adding_ = false;
  bool released_ = false;
};

// The engine's worker starts, the program's last take-down comes while the add is held, and
// the add then finishes; whichever comes first, nothing of ours may be left.
template <typename Start, typename TakeDown>
void take_down_while_adding(HeldAdd& nm, Start start, TakeDown take_down) {
  std::thread worker(start);
  nm.wait_until_adding();
  std::thread last(take_down);
  nm.let_add_finish();
  last.join();
  EXPECT_EQ(nm.fake().ours_left(), std::vector<std::string>{});
  worker.join();
}

TEST(AddInFlight, AStopTakesDownTheHotspotBeingAdded) {
  auto nm = std::make_shared<HeldAdd>();
  nm->fake().ip = {{0x0A2A0001}, std::nullopt};
  quillimar::testing::SteppingClock pace;
  testing::LogLines log;
  Hotspot hotspot(nm, pace, log.log());
  take_down_while_adding(*nm, [&] { hotspot.start("DIRECT-xy-Quillimar", "0123456789abcdef"); },
                         [&] { hotspot.stop(); });
}

TEST(AddInFlight, ALeaveUndoesThePhonesNetworkBeingAdded) {
  auto nm = std::make_shared<HeldAdd>();
  nm->fake().ip = {{0xC0A83117}, 0xC0A83101};
  quillimar::testing::SteppingClock pace;
  testing::LogLines log;
  PhoneNetwork phone_network(nm, pace, log.log());
  qr::CodeInfo phone;
  phone.network_name = "DIRECT-ab-Pixel";
  phone.passphrase = "0123456789abcdef";
  take_down_while_adding(*nm, [&] { phone_network.join(phone); }, [&] { phone_network.leave(); });
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
