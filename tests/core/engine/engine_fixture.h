#pragma once
// An engine on a manual clock, fake platform and recording workers; links are real, over
// loopback, with a scripted peer on the other end when a test needs one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "events_of.h"
#include "loopback_pair.h"
#include "support/fake_platform.h"
#include "support/fault_proxy.h"
#include "support/temp_dir.h"

namespace quillimar::engine {

class EngineTest : public ::testing::Test {
 protected:
  // This PC uses the code of a phone whose network is "DIRECT-ab-Phone", port 4000.
  void use_phones_code() {
    qr::CodeInfo info;
    info.network_name = "DIRECT-ab-Phone";
    info.passphrase = "passphrase1";
    info.code_secret = std::string(64, 'a');
    info.name = "Phone";
    info.port = 4000;
    command(command::UseCode{qr::build_code_link(info)});
  }
  void SetUp() override {
    platform = std::make_shared<testing::FakePlatform>();
    requests = std::make_shared<testing::WorkerRequests>();
    start();
  }

  void start(bool fast = true, std::uint64_t fast_skip_until = 0) {
    engine.reset();
    auto [sender, receiver] = channels();
    StartRecord record{sender,  std::move(receiver), "Test PC", folder.path(), fast_skip_until, 0, fast, platform,
                       [this](EngineEvent e) { events.push_back(std::move(e)); },
                       [this](std::string line) { logs.push_back(std::move(line)); }};
    EngineParts parts;
    parts.clock = &clock;
    parts.net = &net;
    parts.workers = std::make_unique<testing::RecordingWorkers>(requests);
    engine = std::make_unique<Engine>(std::move(record), std::move(parts));
    engine->begin();
  }

  // What links post reaches the test, which hands it to the engine; the engine's own channel
  // stays quiet, so a turn waits only for the clock.
  std::pair<Sender<EngineMessage>, Receiver<EngineMessage>> channels() {
    auto [sender, receiver] = make_channel<EngineMessage>();
    reports.emplace(std::move(receiver));
    auto [quiet_sender, quiet_receiver] = make_channel<EngineMessage>();
    quiet.emplace(std::move(quiet_sender));
    return {std::move(sender), std::move(quiet_receiver)};
  }

  void post(EngineMessage message) {
    engine->handle(std::move(message));
    answer_listeners();
    settle();
  }
  // A listener asked for binds at once on the test's sockets, as the real one would.
  void answer_listeners() {
    for (std::size_t i = 0; i < requests->listeners.size(); ++i) {
      if (requests->listeners[i].answered) continue;
      requests->listeners[i].answered = true;
      const SessionNumber session = requests->listeners[i].session;
      engine->handle(EngineMessage{bind_code_port(net, platform->fixed_port(), session).listening});
    }
  }
  void command(EngineCommand c) { post(EngineMessage{std::move(c)}); }
  // A message as link `number` delivers it.
  void from(std::uint32_t number, const std::string& text, bool sealed = true) {
    post(EngineMessage{link::LinkMessage{number, link::MessageIn{text, sealed}}});
  }
  void settle() {
    engine->check_timers(clock.now());
    engine->publish_status(clock.now());
  }
  void advance(Duration d) {
    clock.advance(d);
    settle();
  }
  // Steps the clock straight to the instant the engine next needs it.
  void advance_to_deadline() {
    const Deadline due = engine->next_deadline();
    if (!due) {
      ADD_FAILURE() << "the engine waits on no deadline";
      return;
    }
    advance(*due - clock.now());
  }
  // Handles what links post until the condition holds (real time, a few seconds at most).
  template <typename Condition>
  bool pump_until(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (auto message = reports->receive_for(std::chrono::milliseconds(20))) post(std::move(*message));
    }
    return true;
  }

  // ShowCode and a network that came up.
  void show_code_and_host() {
    command(command::ShowCode{});
    post(EngineMessage{result::Hosted{engine->session(), true, std::nullopt, {}}});
  }
  qr::CodeInfo shown_code() const {
    auto code = qr::usable_code_from_text(engine->snapshot(clock.now()).code_link.value_or(""));
    return code ? code->info : qr::CodeInfo{};
  }

  int count_logs(std::string_view part) const {
    return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }
  template <typename T>
  std::vector<T> events_of() const {
    return engine::events_of<T>(events);
  }

  testing::TempDir folder;
  testing::ManualClock clock;
  testing::FakeNet net;
  std::shared_ptr<testing::FakePlatform> platform;
  std::shared_ptr<testing::WorkerRequests> requests;
  std::vector<EngineEvent> events;
  std::vector<std::string> logs;
  std::optional<Receiver<EngineMessage>> reports;
  std::optional<Sender<EngineMessage>> quiet;
  // Declared last and so destroyed first, while the clock and net it points to and the vectors its
  // callbacks fill still exist.
  std::unique_ptr<Engine> engine;
};

}  // namespace quillimar::engine
