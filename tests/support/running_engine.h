#pragma once
// An engine on its own thread with the real workers and sockets and a fake platform; events
// and log lines are collected for the test or benchmark thread.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/engine/engine.h"
#include "support/fake_platform.h"

namespace quillimar::testing {

class RunningEngine {
 public:
  RunningEngine(std::string name, const std::filesystem::path& folder);
  ~RunningEngine();

  void send(engine::EngineCommand c);

  // Waits (real time) for a status that matches.
  template <typename Match>
  std::optional<engine::StatusSnapshot> wait_for_status(Match match,
                                                        std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    std::optional<engine::StatusSnapshot> found;
    changed_.wait_for(lock, limit, [&] {
      for (const auto& s : statuses_)
        if (match(s)) {
          found = s;
          return true;
        }
      return false;
    });
    return found;
  }
  // Waits (real time) for an event of type T that matches.
  template <typename T, typename Match>
  std::optional<T> wait_for_event(Match match, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    std::optional<T> found;
    changed_.wait_for(lock, limit, [&] {
      for (const auto& e : events_)
        if (auto* t = std::get_if<T>(&e); t != nullptr && match(*t)) {
          found = *t;
          return true;
        }
      return false;
    });
    return found;
  }
  bool wait_for_log(std::string_view part, std::chrono::seconds limit = std::chrono::seconds(20));
  // Waits until `times` log lines hold the part.
  bool wait_for_logs(std::string_view part, int times, std::chrono::seconds limit);
  std::vector<std::string> logs();
  // Forgets what was collected so far.
  void clear();

  std::shared_ptr<FakePlatform> platform;

 private:
  void add_event(engine::EngineEvent e);
  void add_log(std::string line);

  engine::Sender<engine::EngineMessage> commands_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<engine::StatusSnapshot> statuses_;
  std::vector<std::string> logs_;
  std::vector<engine::EngineEvent> events_;  // all but Status
  std::thread thread_;
};

}  // namespace quillimar::testing
