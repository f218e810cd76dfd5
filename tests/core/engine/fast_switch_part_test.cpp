// The fast switch on its own: when it offers and refuses, what a failed switch brings back, its
// timers and the big batch it holds, and what it asks the engine to do about the session link.
#include "core/engine/fast_switch.h"

#include <functional>

#include "core/crypto/crypto.h"
#include "core/link/message.h"
#include "session_fixture.h"

namespace quillimar::engine {
namespace {

using link::Keyword;

const std::string left_for_the_switch = "this PC left its network for the switch";

class FastSwitchPartTest : public SessionTest {
 protected:
  FastSwitchPartTest() {
    own.network_name = "DIRECT-pc-Quillimar";
    own.passphrase = "pc-pass-123";
    facts.hosting = true;
    facts.connected = true;
    facts.own_network = &own;
    session.keys().established = true;
    session.keys().key = crypto::secret_from_hex(std::string(64, '1'));
    fast.offer(facts);
    EXPECT_TRUE(from_phone(Keyword::FAST, {"1"}));
  }

  std::optional<SwitchStep> from_phone(Keyword keyword, std::initializer_list<std::string_view> fields) {
    return fast.on_message(link::MessageIn{link::make_message(keyword, fields), true}, facts);
  }
  void fast_go() {
    ASSERT_TRUE(from_phone(Keyword::FASTGO, {"DIRECT-ab-Pixel 5G", "phone-pass", "5180",
                                             "00112233445566778899aabbccddeeff", "192.168.49.1", "41000"}));
  }
  SwitchCancel of_switch() const { return requests->fast_checks.back().cancel; }
  // The Wi-Fi check lets this PC switch: it leaves its own network for the phone's.
  void move() {
    const SwitchStep step = fast.on_checked(result::FastChecked{session.number(), std::nullopt, of_switch()});
    EXPECT_EQ(step.next, NextStep::none);
    ASSERT_TRUE(phone->last(Keyword::FASTMOVE));
    ASSERT_EQ(requests->fast_joins.size(), 1u);
  }
  // Steps to the next deadline and checks the timers there.
  SwitchStep step() {
    const Deadline due = fast.next_deadline();
    if (!due) {
      ADD_FAILURE() << "the switch waits on no deadline";
      return {};
    }
    clock.advance(*due - clock.now());
    return fast.check_timers(clock.now(), facts);
  }
  std::string refusal() const {
    const auto no = phone->last(Keyword::FASTNO);
    return no ? std::string(no->field(0)) : std::string();
  }

  std::shared_ptr<testing::FakeLink> phone = connect_phone();
  qr::CodeInfo own;
  SwitchFacts facts;
  FastSwitch fast{session, FastSetting{}};
};

TEST_F(FastSwitchPartTest, TheShowingSideOffersAndAFastGoStartsTheWiFiCheck) {
  ASSERT_TRUE(phone->last(Keyword::FAST));
  EXPECT_EQ(phone->last(Keyword::FAST)->field(0), "1");
  fast_go();
  EXPECT_TRUE(fast.under_way());
  ASSERT_EQ(requests->fast_checks.size(), 1u);
  EXPECT_EQ(requests->fast_checks[0].frequency, 5180u);
  EXPECT_FALSE(phone->last(Keyword::FASTNO));
}

TEST_F(FastSwitchPartTest, RefusesAFastGoWhileTheSessionCannotSwitch) {
  const struct {
    const char* what;
    std::function<void(SwitchFacts&)> change;
    const char* code;
  } cases[] = {
      {"not showing the code", [](SwitchFacts& f) { f.hosting = false; }, reason::not_supported},
      {"not connected", [](SwitchFacts& f) { f.connected = false; }, reason::busy},
      {"reconnecting", [](SwitchFacts& f) { f.reconnecting = true; }, reason::busy},
      {"checking another link", [](SwitchFacts& f) { f.checks_pending = true; }, reason::busy},
      {"leaving", [](SwitchFacts& f) { f.leaving = true; }, reason::busy},
      {"transferring", [](SwitchFacts& f) { f.transferring = true; }, reason::busy},
  };
  const SwitchFacts can_switch = facts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    facts = can_switch;
    c.change(facts);
    phone->messages.clear();
    fast_go();
    EXPECT_EQ(refusal(), c.code);
    EXPECT_FALSE(fast.under_way());
  }
  EXPECT_TRUE(requests->fast_checks.empty());
}

TEST_F(FastSwitchPartTest, ARefusedWiFiCheckStaysOnTheLinkAndLetsHeldBatchesGo) {
  fast_go();
  const SwitchStep step =
      fast.on_checked(result::FastChecked{session.number(), std::string("no-5ghz"), of_switch()});
  EXPECT_EQ(step.next, NextStep::offer_next_batch);
  EXPECT_FALSE(step.lose_link);
  EXPECT_EQ(refusal(), "no-5ghz");
  EXPECT_FALSE(fast.under_way());
  EXPECT_FALSE(phone->closed());
  EXPECT_TRUE(events_of<event::FastBackoff>().empty());
}

TEST_F(FastSwitchPartTest, AFailedJoinAfterTheMoveBringsTheOwnNetworkBackAndLosesTheSessionLink) {
  fast_go();
  move();
  const SwitchStep step = fast.on_joined(result::FastJoined{session.number(), std::nullopt, "not found", of_switch()});
  EXPECT_EQ(step.lose_link, left_for_the_switch);
  EXPECT_FALSE(step.moved);
  EXPECT_TRUE(phone->closed());
  ASSERT_EQ(requests->restores.size(), 1u);
  EXPECT_EQ(requests->restores[0].network_name, own.network_name);
  EXPECT_EQ(requests->restores[0].passphrase, own.passphrase);
  const auto backoff = events_of<event::FastBackoff>();
  ASSERT_EQ(backoff.size(), 1u);
  EXPECT_EQ(backoff[0].failures, 1u);
  EXPECT_EQ(backoff[0].skip_until, session.unix_seconds() + 3'600);
}

TEST_F(FastSwitchPartTest, GivesUpAtItsTimeLimitAndLetsHeldBatchesGo) {
  const Instant started = clock.now();
  fast_go();
  EXPECT_EQ(fast.next_deadline(), once_past(started, std::chrono::seconds(22)));
  const SwitchStep step = this->step();
  EXPECT_EQ(step.next, NextStep::offer_next_batch);
  EXPECT_FALSE(step.lose_link);
  EXPECT_EQ(refusal(), reason::join_failed);
  EXPECT_EQ(count_logs("FAST: gave up (join-failed: not done in 22 s)"), 1);
  EXPECT_FALSE(fast.under_way());
}

TEST_F(FastSwitchPartTest, TheOldLinkClosingIsALossUnlessTheSwitchHasMoved) {
  EXPECT_EQ(fast.old_link_closed("silent").lose_link, "silent");

  fast_go();
  EXPECT_EQ(fast.old_link_closed("silent").lose_link, "silent");
  EXPECT_FALSE(fast.under_way());
  EXPECT_EQ(count_logs("FAST: the old link dropped during the switch; abandoned it"), 1);
}

TEST_F(FastSwitchPartTest, AfterTheMoveTheOldLinkClosingWaitsForTheSwitchUntilItsTimeLimit) {
  const Instant started = clock.now();
  fast_go();
  move();
  EXPECT_FALSE(fast.old_link_closed("silent").lose_link);
  EXPECT_TRUE(fast.under_way());
  EXPECT_EQ(fast.next_deadline(), once_past(started, std::chrono::seconds(28)));
  const SwitchStep step = this->step();
  EXPECT_EQ(step.lose_link, left_for_the_switch);
  EXPECT_EQ(step.next, NextStep::offer_next_batch);
}

TEST_F(FastSwitchPartTest, HoldsABigBatchForTheFasterNetworkThenSendsItOverTheSlowerOne) {
  facts.queued_bytes = 99'999'999;
  EXPECT_FALSE(fast.holds_batch(facts));
  facts.queued_bytes = 100'000'000;
  const Instant held = clock.now();
  EXPECT_TRUE(fast.holds_batch(facts));
  EXPECT_EQ(fast.next_deadline(), once_past(held, std::chrono::seconds(12)));
  EXPECT_EQ(step().next, NextStep::offer_next_batch);
  EXPECT_EQ(count_logs("FAST: the phone didn't offer its network in time; sending over 2.4 GHz"), 1);
  EXPECT_FALSE(fast.holds_batch(facts));
  EXPECT_EQ(fast.next_deadline(), std::nullopt);
}

}  // namespace
}  // namespace quillimar::engine
