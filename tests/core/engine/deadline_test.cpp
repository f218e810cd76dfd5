#include <gtest/gtest.h>

#include <functional>

#include "core/link/message.h"
#include "core/qr/code_link.h"
#include "engine_fixture.h"
#include "support/fake_link.h"
#include "support/files.h"

namespace quillimar::engine {
namespace {

using link::Keyword;
using namespace std::chrono_literals;

// The smallest step of the clock: a timer that acts once its limit has passed is due then.
constexpr Duration tick{1};

class DeadlineTest : public EngineTest {
 protected:
  std::shared_ptr<testing::FakeLink> connect(link::Role role = link::Role::showing, const std::string& peer = {}) {
    phone = std::make_shared<testing::FakeLink>(7);
    engine->attach_checked_link(phone, 7, "Phone", role, peer);
    settle();
    return phone;
  }
  void from_phone(const std::string& text) { from(7, text); }
  void report(link::LinkReport r) { post(EngineMessage{link::LinkMessage{7, std::move(r)}}); }
  // Offers a file of `bytes` bytes that the phone accepts.
  void send_accepted_file(std::size_t bytes) {
    testing::write_file(folder.path() / "a.bin", std::string(bytes, 'a'));
    command(command::SendPaths{{folder.path() / "a.bin"}});
    from_phone(link::make_message(Keyword::GO, {std::string(phone->last(Keyword::BATCH)->field(0))}));
  }
  std::optional<StatusSnapshot> last_status() const {
    const auto all = events_of<event::Status>();
    if (all.empty()) return std::nullopt;
    return all.back().snapshot;
  }

  std::shared_ptr<testing::FakeLink> phone;
  std::optional<SocketPair> pair;
};

TEST_F(DeadlineTest, AnIdleEngineWaitsOnNoDeadline) {
  EXPECT_FALSE(engine->next_deadline());
  command(command::ShowCode{});
  command(command::CancelConnecting{});
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_FALSE(engine->next_deadline());
}

TEST_F(DeadlineTest, EachTimerIsDueAtItsInstantAndActsThenNotBefore) {
  struct Case {
    std::string name;
    std::function<void()> steps;
    Duration due_after;  // from the end of the steps
    std::function<bool()> acted;
  };
  const Case cases[] = {
      {"firewall hint",
       [&] {
         show_code_and_host();
         platform->set_last_device_joined(clock.now());
       },
       firewall_hint_after + tick, [&] { return count_logs("a firewall on this PC is probably blocking it") == 1; }},
      {"join time limit", [&] { use_phones_code(); }, 75s + tick,
       [&] { return count_logs("joining the phone's network didn't finish in 75 s") == 1; }},
      {"pairing check",
       [&] {
         show_code_and_host();
         pair = loopback_pair();
         post(EngineMessage{result::Incoming{engine->session(), std::move(pair->engine_side)}});
       },
       check_time_limit + tick, [&] { return count_logs("the other side didn't finish the check in time") == 1; }},
      {"goodbye",
       [&] {
         connect();
         command(command::Disconnect{});
       },
       goodbye_time_limit + tick, [&] { return engine->phase() == Phase::Idle; }},
      {"offer answer",
       [&] {
         connect();
         testing::write_file(folder.path() / "a.txt", "a");
         command(command::SendPaths{{folder.path() / "a.txt"}});
       },
       offer_time_limit + tick, [&] { return phone->last(Keyword::CANCEL).has_value(); }},
      {"receive silence",
       [&] {
         connect();
         from_phone(link::make_message(Keyword::BATCH, {"500000", "5", "1", "10", "10", "0"}));
       },
       stall_time_limit + tick, [&] { return phone->last(Keyword::CANCEL).has_value(); }},
      {"first reconnect attempt",
       [&] {
         use_phones_code();
         connect(link::Role::scanning, "192.168.49.1:4000");
         post(EngineMessage{link::LinkMessage{7, link::Closed{"gone"}}});
       },
       first_attempt_after, [&] { return requests->connects.size() == 1; }},
      {"reconnect give-up",
       [&] {
         show_code_and_host();
         connect();
         post(EngineMessage{link::LinkMessage{7, link::Closed{"gone"}}});
       },
       reconnect_give_up + tick, [&] { return count_logs("Gave up reconnecting") == 1; }},
      {"lingering link",
       [&] {
         connect();
         from_phone(link::make_message(Keyword::BYE, {}));
       },
       linger_time, [&] { return phone->closed(); }},
      {"progress held back",
       [&] {
         connect();
         send_accepted_file(1'000);
         report(link::FileOut{phone->files[0].id, 100, 1'000, link::FileKind::Progress});
         clock.advance(50ms);
         report(link::FileOut{phone->files[0].id, 200, 1'000, link::FileKind::Progress});
       },
       progress_publish_every - 50ms, [&] { return last_status()->transfer->bytes_done == 200; }},
      {"speed dropping",
       [&] {
         connect();
         send_accepted_file(1'000'000);
         report(link::FileOut{phone->files[0].id, 100'000, 1'000'000, link::FileKind::Progress});
         clock.advance(1s);
         report(link::FileOut{phone->files[0].id, 600'000, 1'000'000, link::FileKind::Progress});
       },
       2s, [&] { return last_status()->transfer->speed_mb_per_s == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    logs.clear();
    events.clear();
    *requests = {};
    c.steps();
    const Instant due = clock.now() + c.due_after;
    ASSERT_EQ(engine->next_deadline(), due);
    advance(due - clock.now() - tick);
    EXPECT_FALSE(c.acted());
    advance_to_deadline();
    EXPECT_EQ(clock.now(), due);
    EXPECT_TRUE(c.acted());
    // Nothing left due at once: the loop would spin.
    const Deadline next = engine->next_deadline();
    EXPECT_TRUE(!next || *next > clock.now());
  }
}

TEST_F(DeadlineTest, ADeviceJoiningIsAskedAboutAgainAndTheHintStillComesEightSecondsAfterIt) {
  show_code_and_host();
  const Instant shown = clock.now();
  EXPECT_EQ(engine->next_deadline(), shown + device_join_recheck);
  clock.advance(1s);
  platform->set_last_device_joined(clock.now());
  // The engine wakes at the recheck and learns of the device then.
  advance(device_join_recheck - 1s);
  EXPECT_EQ(engine->next_deadline(), shown + 1s + firewall_hint_after + tick);
  advance_to_deadline();
  EXPECT_EQ(count_logs("A device joined this PC's Wi-Fi network 8s ago, but nothing reached Quillimar"), 1);
  EXPECT_FALSE(engine->next_deadline());
}

}  // namespace
}  // namespace quillimar::engine
