/*
 * Starts an engine thread and collects what it reports. Commands go in through a channel; the two
 * callbacks store statuses, other events and log lines under mutex_ and then signal changed_, on
 * which the wait functions sleep. Collected items stay until clear(), so a wait also matches what
 * came before it was called.
 */
#include "support/running_engine.h"

namespace quillimar::testing {

using namespace engine;

RunningEngine::RunningEngine(std::string name, const std::filesystem::path& folder) {
  platform = std::make_shared<FakePlatform>();
  auto [sender, receiver] = make_channel<EngineMessage>();
  commands_ = sender;
  // Both callbacks hold this, so the object must outlive the engine thread; the join in the
  // destructor sees to that.
  StartRecord record{sender,    std::move(receiver), std::move(name), folder, 0, 0, true, platform,
                     [this](EngineEvent e) { add_event(std::move(e)); },
                     [this](std::string line) { add_log(std::move(line)); }};
  thread_ = start_engine_thread(std::move(record));
}

RunningEngine::~RunningEngine() {
  // Quit has to go first, since join blocks until the engine thread ends.
  send(command::Quit{});
  thread_.join();
}

void RunningEngine::send(EngineCommand c) { commands_.send(EngineMessage{std::move(c)}); }

bool RunningEngine::wait_for_log(std::string_view part, std::chrono::seconds limit) {
  return wait_for_logs(part, 1, limit);
}

bool RunningEngine::wait_for_logs(std::string_view part, int times, std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    // Counting restarts at each wake-up because the whole list is scanned again; a line counts
    // once, however often it holds the part.
    int found = 0;
    for (const auto& l : logs_)
      if (l.find(part) != std::string::npos && ++found >= times) return true;
    return false;
  });
}

std::vector<std::string> RunningEngine::logs() {
  std::lock_guard lock(mutex_);
  return logs_;
}

void RunningEngine::clear() {
  std::lock_guard lock(mutex_);
  statuses_.clear();
  logs_.clear();
  events_.clear();
}

void RunningEngine::add_event(EngineEvent e) {
  {
    std::lock_guard lock(mutex_);
    if (auto* s = std::get_if<event::Status>(&e)) {
      statuses_.push_back(s->snapshot);
    } else {
      events_.push_back(std::move(e));
    }
  }
  changed_.notify_all();
}

void RunningEngine::add_log(std::string line) {
  {
    std::lock_guard lock(mutex_);
    logs_.push_back(std::move(line));
  }
  changed_.notify_all();
}

}  // namespace quillimar::testing
