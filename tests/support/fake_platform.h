#pragma once
// Stand-ins for the engine's surroundings: a platform whose answers a test sets, a clock it
// steps (the manual one), sockets that refuse chosen ports, and workers that only record what
// was asked.
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/time_text.h"
#include "core/engine/platform.h"
#include "core/engine/workers.h"
#include "support/manual_clock.h"

namespace quillimar::testing {

class FakePlatform final : public engine::Platform {
 public:
  // Answers; change them at any time.
  void set_hosting(engine::AddressResult r);
  void set_join(engine::AddressResult r);
  void set_join_time_limit(std::uint32_t seconds);
  void set_free_space(std::optional<std::uint64_t> bytes);
  void set_last_device_joined(std::optional<engine::Instant> at);
  void set_fixed_port(std::uint16_t port);
  // Nothing: this machine may switch; else the refusal code.
  void set_check_fast(std::optional<std::string> refusal);
  void set_join_for_switch(engine::AddressResult r);
  // The frequency the last check_fast was asked about.
  std::uint32_t checked_frequency() const;
  // Joins wait until released (a slow Wi-Fi join).
  void hold_joins();
  void release_joins();

  // How often an operation was called ("start_hosting", "leave_phone_network", ...).
  int calls(const std::string& operation) const;
  // Waits (real time, a few seconds at most) until an operation was called n times.
  bool wait_for_calls(const std::string& operation, int n) const;

  engine::AddressResult start_hosting(const std::string& network_name, const std::string& passphrase) override;
  void stop_hosting() override;
  engine::AddressResult join_phone_network(const qr::CodeInfo& phone) override;
  void leave_phone_network() override;
  std::uint32_t join_time_limit() override;
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override;
  std::string system_description() override;
  std::optional<engine::Instant> last_device_joined() override;
  std::uint16_t fixed_port() override;
  std::optional<std::string> check_fast(std::uint32_t frequency_mhz) override;
  engine::AddressResult join_for_switch(const qr::CodeInfo& phone) override;
  void stop_hosting_for_switch() override;

 private:
  void count(const std::string& operation);
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, int> calls_;
  engine::AddressResult hosting_ = engine::AddressResult::success(0x7F000001);
  engine::AddressResult join_ = engine::AddressResult::success(0x7F000001);
  std::uint32_t join_limit_ = 75;
  std::optional<std::uint64_t> free_space_ = 123'456'789;
  std::optional<engine::Instant> last_joined_;
  std::uint16_t fixed_port_ = 0;
  bool joins_held_ = false;
  std::optional<std::string> check_fast_ = std::string("not-supported");
  engine::AddressResult join_for_switch_ = engine::AddressResult::failure("not supported here");
  std::uint32_t checked_frequency_ = 0;
};

// Listens for real (on any free port, standing in for the one asked) unless the port is
// taken; connects succeed only on the chosen ports; pauses are recorded, not waited.
class FakeNet final : public engine::Net {
 public:
  struct Attempt {
    std::uint16_t port;
    std::chrono::milliseconds limit;
  };
  std::set<std::uint16_t> taken;
  std::set<std::uint16_t> answering;
  std::vector<std::uint16_t> listen_calls;
  std::vector<Attempt> attempts;
  std::vector<std::chrono::milliseconds> pauses;

  os::SocketResult listen(std::uint16_t port) override;
  os::SocketResult connect(const std::string& host, std::uint16_t port,
                           std::chrono::milliseconds time_limit) override;
  void pause(std::chrono::milliseconds length) override { pauses.push_back(length); }
};

// What the engine asked its workers for; results are posted by the test.
struct WorkerRequests {
  struct Hosting {
    engine::SessionNumber session;
    std::string network_name, passphrase;
  };
  struct Join {
    engine::SessionNumber session;
    qr::CodeInfo phone;
    bool for_switch = false;
  };
  struct Connect {
    engine::SessionNumber session;
    std::string host;
    std::uint16_t port;
    bool typed;
  };
  std::vector<Hosting> hosting;
  std::vector<Join> joins;
  std::vector<Connect> connects;
  struct Listener {
    engine::SessionNumber session;
    std::shared_ptr<os::StopSignal> stop;
    bool answered = false;  // its Listening was handed to the engine
  };
  std::vector<Listener> listeners;
  struct FastCheck {
    engine::SessionNumber session;
    std::uint32_t frequency;
    engine::SwitchCancel cancel;
  };
  struct FastJoin {
    engine::SessionNumber session;
    qr::CodeInfo phone;
    engine::SwitchCancel cancel;
  };
  struct SwitchLink {
    engine::SessionNumber session;
    std::string host;
    std::uint16_t port;
    std::chrono::milliseconds time_left;
    engine::SwitchCancel cancel;
  };
  struct Restore {
    engine::SessionNumber session;
    std::string network_name, passphrase;
  };
  std::vector<FastCheck> fast_checks;
  std::vector<FastJoin> fast_joins;
  std::vector<SwitchLink> switch_links;
  std::vector<Restore> restores;
  int take_downs = 0;
  int leaves = 0;
};

class RecordingWorkers final : public engine::Workers {
 public:
  explicit RecordingWorkers(std::shared_ptr<WorkerRequests> requests) : requests_(std::move(requests)) {}
  void start_hosting(engine::SessionNumber session, std::string name, std::string passphrase) override {
    requests_->hosting.push_back({session, std::move(name), std::move(passphrase)});
  }
  void take_down_hosting() override { ++requests_->take_downs; }
  void start_join(engine::SessionNumber session, qr::CodeInfo phone, bool for_switch = false) override {
    requests_->joins.push_back({session, std::move(phone), for_switch});
  }
  void leave_network() override { ++requests_->leaves; }
  void start_connect(engine::SessionNumber session, std::string host, std::uint16_t port, bool typed) override {
    requests_->connects.push_back({session, std::move(host), port, typed});
  }
  void start_listener(engine::SessionNumber session, std::shared_ptr<os::StopSignal> stop) override {
    requests_->listeners.push_back({session, std::move(stop)});
  }
  void start_fast_check(engine::SessionNumber session, std::uint32_t frequency, engine::SwitchCancel cancel) override {
    requests_->fast_checks.push_back({session, frequency, std::move(cancel)});
  }
  void start_fast_join(engine::SessionNumber session, qr::CodeInfo phone, engine::SwitchCancel cancel) override {
    requests_->fast_joins.push_back({session, std::move(phone), std::move(cancel)});
  }
  void start_switch_link(engine::SessionNumber session, std::string host, std::uint16_t port,
                         std::chrono::milliseconds time_left, engine::SwitchCancel cancel) override {
    requests_->switch_links.push_back({session, std::move(host), port, time_left, std::move(cancel)});
  }
  void start_restore(engine::SessionNumber session, std::string name, std::string passphrase) override {
    requests_->restores.push_back({session, std::move(name), std::move(passphrase)});
  }

 private:
  std::shared_ptr<WorkerRequests> requests_;
};

}  // namespace quillimar::testing
