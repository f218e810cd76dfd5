#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "core/engine/engine.h"
#include "core/link/message.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace quillimar::engine {
namespace {

// An engine on its own thread with the real workers and sockets; events and log lines are
// collected for the test thread.
class RunningEngine {
 public:
  RunningEngine(std::string name, const std::filesystem::path& folder) {
    platform = std::make_shared<testing::FakePlatform>();
    auto [sender, receiver] = make_channel<EngineMessage>();
    commands_ = sender;
    StartRecord record{sender,    std::move(receiver), std::move(name), folder, 0, 0, true, platform,
                       [this](EngineEvent e) { add_event(std::move(e)); },
                       [this](std::string line) { add_log(std::move(line)); }};
    thread_ = start_engine_thread(std::move(record));
  }
  ~RunningEngine() {
    send(command::Quit{});
    thread_.join();
  }

  void send(EngineCommand c) { commands_.send(EngineMessage{std::move(c)}); }

  // Waits (real time) for a status that matches.
  template <typename Match>
  std::optional<StatusSnapshot> wait_for_status(Match match, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    std::optional<StatusSnapshot> found;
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
  bool wait_for_log(std::string_view part, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& l : logs_)
        if (l.find(part) != std::string::npos) return true;
      return false;
    });
  }
  std::vector<std::string> logs() {
    std::lock_guard lock(mutex_);
    return logs_;
  }

  std::shared_ptr<testing::FakePlatform> platform;

 private:
  void add_event(EngineEvent e) {
    {
      std::lock_guard lock(mutex_);
      if (auto* s = std::get_if<event::Status>(&e)) statuses_.push_back(s->snapshot);
    }
    changed_.notify_all();
  }
  void add_log(std::string line) {
    {
      std::lock_guard lock(mutex_);
      logs_.push_back(std::move(line));
    }
    changed_.notify_all();
  }
  Sender<EngineMessage> commands_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<StatusSnapshot> statuses_;
  std::vector<std::string> logs_;
  std::thread thread_;
};

enum class CodeForm { link, typed };

class TwoEngines : public ::testing::TestWithParam<CodeForm> {};

TEST_P(TwoEngines, ReachConnectedWithHelloExchanged) {
  if (testing::running_under_wine()) GTEST_SKIP() << "Wine's CNG has no ECDH key agreement";
  testing::TempDir folder;
  RunningEngine pc("Showing PC", folder.path() / "a");
  RunningEngine other("Using PC", folder.path() / "b");
  pc.send(command::ShowCode{});
  auto shown = pc.wait_for_status([](const StatusSnapshot& s) { return s.code_link.has_value(); });
  ASSERT_TRUE(shown);
  std::string code = *shown->code_link;
  if (GetParam() == CodeForm::typed) {
    if (!shown->typed_code) GTEST_SKIP() << "no typed-code port was free on this machine";
    code = *shown->typed_code;
  }
  other.send(command::UseCode{code});
  auto connected = [](const StatusSnapshot& s) { return s.phase == Phase::Connected; };
  auto a = pc.wait_for_status(connected);
  auto b = other.wait_for_status(connected);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->peer_name, "Using PC");
  EXPECT_EQ(b->peer_name, "Showing PC");
  EXPECT_TRUE(pc.wait_for_log("\"Using PC\": Quillimar 1.0, protocol 12, role PAIR, pc="));
  EXPECT_TRUE(other.wait_for_log("\"Showing PC\": Quillimar 1.0, protocol 12, role PAIR, pc="));
  EXPECT_TRUE(other.wait_for_log("QR: got this session's key (for coming back after a drop)"));

  // Ending from one side ends both.
  other.send(command::Disconnect{});
  EXPECT_TRUE(pc.wait_for_log("\"Using PC\" is leaving"));
  EXPECT_TRUE(other.wait_for_log("Session with \"Showing PC\" ended"));
  EXPECT_TRUE(pc.wait_for_log("Session with \"Using PC\" ended"));
}

INSTANTIATE_TEST_SUITE_P(Forms, TwoEngines, ::testing::Values(CodeForm::link, CodeForm::typed),
                         [](const auto& p) { return p.param == CodeForm::link ? "link" : "typed"; });

}  // namespace
}  // namespace quillimar::engine
