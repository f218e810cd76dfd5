#pragma once
// One engine part's surroundings without an engine: a session on a manual clock, recording
// workers and a fake platform, with the log and the events kept for the test to read; a fake
// session link when the test connects the phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/session.h"
#include "core/link/message.h"
#include "events_of.h"
#include "support/fake_link.h"
#include "support/fake_platform.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

namespace quillimar::engine {

// A message as the phone's link would hand it over.
inline link::Message message(link::Keyword keyword, std::initializer_list<std::string_view> fields) {
  return *link::read_message(link::make_message(keyword, fields));
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    parts.clock = &clock;
    parts.workers = std::make_unique<testing::RecordingWorkers>(requests);
  }

  int count_logs(std::string_view part) const {
    return static_cast<int>(
        std::count_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }

  // The phone "Phone" on session link 7, its check passed.
  std::shared_ptr<testing::FakeLink> connect_phone() {
    auto phone = std::make_shared<testing::FakeLink>(7);
    session.set_link(SessionLink{phone, 7, link::Role::showing, "Phone", {}});
    session.set_peer_name("Phone");
    session.set_phase(Phase::Connected);
    return phone;
  }

  template <typename T>
  std::vector<T> events_of() const {
    return engine::events_of<T>(events);
  }

  StartRecord start_record() {
    auto [sender, receiver] = make_channel<EngineMessage>();
    return StartRecord{std::move(sender), std::move(receiver), "Test PC", folder.path(), 0, 0, true, platform,
                       [this](EngineEvent e) { events.push_back(std::move(e)); },
                       [this](std::string line) { logs.push_back(std::move(line)); }};
  }

  testing::TempDir folder;
  testing::ManualClock clock;
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  std::shared_ptr<testing::WorkerRequests> requests = std::make_shared<testing::WorkerRequests>();
  std::vector<EngineEvent> events;
  std::vector<std::string> logs;
  StartRecord start = start_record();
  EngineParts parts;
  Session session{start, parts};
};

}  // namespace quillimar::engine
