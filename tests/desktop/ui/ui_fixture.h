#pragma once
// A UI state wired to a recording toolkit, a command channel and a log the test reads.
#include <gtest/gtest.h>

#include "core/engine/channel.h"
#include "core/i18n/i18n.h"
#include "support/manual_clock.h"
#include "desktop/ui/fake_toolkit.h"
#include "desktop/ui_state.h"

namespace quillimar::testing {

inline engine::StatusSnapshot snapshot(engine::Phase phase, std::uint32_t files = 0, bool paused = false) {
  engine::StatusSnapshot s;
  s.phase = phase;
  s.peer_name = "Pixel";
  s.queued_files = files;
  s.paused = paused;
  return s;
}

inline engine::TransferStatus transfer(std::uint64_t done, std::uint64_t total) {
  engine::TransferStatus t;
  t.peer_name = "Pixel";
  t.item_name = "a.jpg";
  t.item_number = 1;
  t.item_count = 2;
  t.bytes_done = done;
  t.bytes_total = total;
  return t;
}

// Records what the handler starts for updates; the install answers install_result.
class RecordingUpdateWorkers final : public desktop::UpdateWorkers {
 public:
  std::vector<std::string> calls;
  std::optional<desktop::update::Failure> install_result;

  void start_check() override { calls.push_back("check"); }
  void start_download(const desktop::update::Manifest& m) override { calls.push_back("download " + std::to_string(m.build)); }
  std::optional<desktop::update::Failure> install(const std::filesystem::path& file) override {
    calls.push_back("install " + file.generic_string());
    return install_result;
  }
  void start_clean_up() override { calls.push_back("clean up"); }
};

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    i18n::choose_language("en");
    auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
    receiver_.emplace(std::move(receiver));
    state.commands = sender;
    state.engine_events = std::make_shared<desktop::EngineEventQueue>([] {});
    state.log = [this](std::string line) { logs.push_back(std::move(line)); };
    state.settings.download_dir = "/downloads";
    state.update.workers = workers;
    state.update.news = std::make_shared<desktop::UpdateNewsQueue>([] {});
    clock.set_unix_seconds(now);
    state.update.clock = &clock;
    state.connect.clock = &clock;
  }

  desktop::AfterAction handle(desktop::UiEvent e) { return desktop::handle_ui_event(state, toolkit, std::move(e)); }
  void engine_says(engine::EngineEvent e) {
    state.engine_events->push(std::move(e));
    handle(desktop::ui_event::EngineEvents{});
  }
  void status(engine::StatusSnapshot s) { engine_says(engine::event::Status{std::move(s)}); }

  std::vector<engine::EngineCommand> commands() {
    std::vector<engine::EngineCommand> out;
    while (auto m = receiver_->try_receive()) out.push_back(std::get<engine::EngineCommand>(m->value));
    return out;
  }

  desktop::UiState state;
  RecordingToolkit toolkit;
  std::shared_ptr<RecordingUpdateWorkers> workers = std::make_shared<RecordingUpdateWorkers>();
  static constexpr std::uint64_t now = 1'000'000;  // Unix seconds
  ManualClock clock;
  std::vector<std::string> logs;

 private:
  std::optional<engine::Receiver<engine::EngineMessage>> receiver_;
};

}  // namespace quillimar::testing
