#include "fresh_state.h"

#include <functional>

#include "core/clock.h"

namespace quillimar::scenes {

namespace {

// The real clock on a fixed day, so what the scenes show of the last update check is the
// same in every run.
class SceneClock final : public Clock {
 public:
  Instant now() const override { return system_clock().now(); }
  std::uint64_t unix_seconds() const override { return 1'800'000'000; }
  bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Instant deadline,
                  const std::function<bool()>& ready) override {
    return system_clock().wait_until(cv, lock, deadline, ready);
  }
};

class NoUpdateWorkers final : public desktop::UpdateWorkers {
 public:
  void start_check() override {}
  void start_download(const desktop::update::Manifest&) override {}
  std::optional<desktop::update::Failure> install(const std::filesystem::path&) override { return std::nullopt; }
  void start_clean_up() override {}
};

class StartAtLoginOff final : public desktop::StartAtLogin {
 public:
  bool is_on() override { return false; }
  std::optional<std::string> set(bool) override { return std::nullopt; }
};

}  // namespace

desktop::UiState fresh_state(const desktop::UiState& program) {
  static SceneClock clock;
  desktop::UiState fresh;
  fresh.commands = program.commands;
  fresh.engine_events = program.engine_events;
  fresh.log = program.log;
  fresh.settings = program.settings;
  fresh.edition = program.edition;
  fresh.start_at_login = std::make_shared<StartAtLoginOff>();
  fresh.update.workers = std::make_shared<NoUpdateWorkers>();
  fresh.update.news = std::make_shared<desktop::UpdateNewsQueue>();
  fresh.update.clock = &clock;
  return fresh;
}

}  // namespace quillimar::scenes
