#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <future>
#include <limits>

#include "core/crypto/crypto.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "engine_fixture.h"
#include "support/fake_link.h"
#include "support/files.h"
#include "support/scripted_peer.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using link::Keyword;
using testing::digest_of;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t loopback = 0x7F000001;
const std::string phone_network = "DIRECT-ab-Pixel 5G";
const std::string phone_passphrase = "phone-pass-123";
// The code secret travels as hex text: 32 digits for 16 bytes, the same shape the end-to-end test
// makes from crypto::random_bytes(16).
const std::string fast_go_secret = "00112233445566778899aabbccddeeff";

// Real sockets, no waiting: the switch's workers run for real but do not sleep.
class LoopbackNet final : public Net {
 public:
  os::SocketResult listen(std::uint16_t port) override { return os::Socket::listen_ipv4(port); }
  os::SocketResult connect(const std::string& host, std::uint16_t port, milliseconds limit) override {
    return os::Socket::connect(host, port, limit);
  }
  // Returning at once means a retry loop in a worker is not slowed by its waits. Its deadline has
  // to come from a clock, because no time passes here.
  void pause(milliseconds) override {}
};

// The connecting workers only record; the fast switch's workers are the real threads.
class SwitchWorkers final : public Workers {
 public:
  SwitchWorkers(std::shared_ptr<testing::WorkerRequests> requests, std::shared_ptr<Platform> platform,
                Sender<EngineMessage> sender, Net& net)
      : recording_(std::move(requests)), real_(std::move(platform), std::move(sender), net) {}
  void start_hosting(SessionNumber s, std::string n, std::string p) override { recording_.start_hosting(s, n, p); }
  void take_down_hosting() override { recording_.take_down_hosting(); }
  void start_join(SessionNumber s, qr::CodeInfo phone, bool for_switch) override {
    recording_.start_join(s, std::move(phone), for_switch);
  }
  void leave_network() override { recording_.leave_network(); }
  void start_connect(SessionNumber s, std::string host, std::uint16_t port, bool typed) override {
    recording_.start_connect(s, std::move(host), port, typed);
  }
  void start_listener(SessionNumber s, std::shared_ptr<os::StopSignal> stop) override {
    recording_.start_listener(s, std::move(stop));
  }
  void start_fast_check(SessionNumber s, std::uint32_t mhz, SwitchCancel cancel) override {
    real_.start_fast_check(s, mhz, std::move(cancel));
  }
  void start_fast_join(SessionNumber s, qr::CodeInfo phone, SwitchCancel cancel) override {
    real_.start_fast_join(s, std::move(phone), std::move(cancel));
  }
  void start_switch_link(SessionNumber s, std::string host, std::uint16_t port, milliseconds left,
                         SwitchCancel cancel) override {
    real_.start_switch_link(s, std::move(host), port, left, std::move(cancel));
  }
  void start_restore(SessionNumber s, std::string n, std::string p) override { real_.start_restore(s, n, p); }

 private:
  testing::RecordingWorkers recording_;
  ThreadWorkers real_;
};

class FastTest : public EngineTest {
 protected:
  void restart(bool fast, std::uint64_t skip_until, std::uint32_t failures, bool real_fast_workers = false) {
    engine.reset();
    logs.clear();
    events.clear();
    *requests = {};
    auto [sender, receiver] = channels();
    StartRecord record{sender, std::move(receiver), "Test PC", folder.path(), skip_until, failures, fast, platform,
                       [this](EngineEvent e) { events.push_back(std::move(e)); },
                       [this](std::string line) { logs.push_back(std::move(line)); }};
    EngineParts parts;
    parts.clock = &clock;
    parts.net = &net;
    if (real_fast_workers) {
      parts.workers = std::make_unique<SwitchWorkers>(requests, platform, sender, loopback_net);
    } else {
      parts.workers = std::make_unique<testing::RecordingWorkers>(requests);
    }
    engine = std::make_unique<Engine>(std::move(record), std::move(parts));
    engine->begin();
  }
  // Shows the code and takes a checked link from the phone, which may say it can offer its network.
  void connect(bool phone_can_offer = true) {
    show_code_and_host();
    phone = std::make_shared<testing::FakeLink>(7);
    engine->attach_checked_link(phone, 7, "Pixel");
    settle();
    if (phone_can_offer) from_phone(link::make_message(Keyword::FAST, {"1"}));
  }
  void from_phone(const std::string& text) { from(7, text); }
  void fast_go(std::string frequency = "5180", std::string address = "127.0.0.1",
               std::string code_secret = fast_go_secret) {
    from_phone(link::make_message(Keyword::FASTGO,
                                  {phone_network, phone_passphrase, frequency, code_secret, address, "41000"}));
  }
  // Up to the switch link's check: checked, joined and the switch link (number 1) open.
  void reach_the_check() {
    checked();
    joined(loopback);
    switch_link_opens();
  }
  void on_switch_link(const std::string& text, bool sealed = true) { from(1, text, sealed); }
  // The phone opens the switch link's check, as the showing side.
  void phone_sends_nonce() {
    const crypto::KeyPair phone_keys = crypto::new_key_pair();
    on_switch_link(link::make_message(Keyword::QRNONCE, {std::string(32, 'a'), crypto::hex(phone_keys.public_key)}),
                   false);
  }
  // The phone's end of the switch link as a real peer that checks this PC with the switch's code
  // and the session key the engine gave the phone.
  std::unique_ptr<testing::ScriptedPeer> checking_phone() {
    testing::ScriptedPeer::Options o;
    o.role = link::Role::showing;
    o.code_secret = fast_go_secret;
    o.name = "Pixel";
    o.incoming = folder.path() / "phone-5g";
    auto peer = std::make_unique<testing::ScriptedPeer>(std::move(silent_phone), o);
    peer->session().established = true;
    peer->session().phone_holds_key = true;
    peer->session().key.emplace(*crypto::unhex(phone->last(Keyword::QRSESSION)->field(0)));
    peer->begin();
    return peer;
  }
  // The switch the engine's workers were last started for.
  SwitchCancel current_switch() const {
    return requests->fast_checks.empty() ? nullptr : requests->fast_checks.back().cancel;
  }
  void checked(std::optional<std::string> refusal = std::nullopt) {
    post(EngineMessage{result::FastChecked{engine->session(), std::move(refusal), current_switch()}});
  }
  void joined(std::optional<std::uint32_t> address, std::string error = {}) {
    post(EngineMessage{result::FastJoined{engine->session(), address, std::move(error), current_switch()}});
  }
  // A switch link over loopback whose far end says nothing.
  void switch_link_opens() {
    SocketPair pair = loopback_pair();
    silent_phone = std::move(pair.peer_side);
    post(EngineMessage{result::FastLinkOpened{engine->session(), std::move(pair.engine_side), {}, current_switch()}});
  }
  std::string fastno() const {
    auto m = phone->last(Keyword::FASTNO);
    return m ? std::string(m->field(0)) : std::string();
  }
  std::vector<event::FastBackoff> backoffs() const { return events_of<event::FastBackoff>(); }
  // A big file in the test folder that takes no room: nothing is written.
  fs::path sparse_file(const std::string& name, std::uintmax_t size) const {
    const fs::path path = folder.path() / name;
    std::ofstream(path).close();
    fs::resize_file(path, size);
    return path;
  }

  LoopbackNet loopback_net;
  std::shared_ptr<testing::FakeLink> phone;
  os::Socket silent_phone;
};

// With skip_until in the future the engine neither sends FAST nor accepts an offer that arrives
// anyway, and both log lines give the same reason.
TEST_F(FastTest, ARecentFailureIsToldInMinutesBelowTwoHoursElseInHours) {
  struct Case {
    std::uint64_t left;
    std::string wait;
  };
  // Minutes are rounded up, so the wait is never told as zero: 90 s is 1.5 and gives 2 min, 30 s
  // gives 1 min, and 7,199 s gives 120 min. From 7,200 s on the text turns to hours.
  for (const Case& c : {Case{90, "2 min"}, Case{7'200, "2 h"}, Case{30, "1 min"}, Case{7'199, "120 min"}}) {
    restart(true, clock.unix_seconds() + c.left, 1);
    connect();
    const std::string reason = "a switch failed on this PC not long ago; trying again in " + c.wait;
    EXPECT_EQ(count_logs("FAST: not offering to switch to the phone's 5 GHz network (" + reason + ")"), 1) << c.wait;
    EXPECT_TRUE(phone->sent(Keyword::FAST).empty());
    fast_go();
    EXPECT_EQ(fastno(), "not-supported");
    EXPECT_EQ(count_logs("FAST: the PC can't switch (not-supported: " + reason + "); staying on 2.4 GHz"), 1);
    EXPECT_TRUE(requests->fast_checks.empty());
  }
}

// Turning the setting on is taken as a wish to try again, so three earlier failures and a wait of
// 50,000 s are both dropped. The backoff event with two zeros is how the engine reports the
// cleared values.
TEST_F(FastTest, TurningFastOnClearsTheBackoffAndOffersAgain) {
  restart(false, clock.unix_seconds() + 50'000, 3);
  command(command::SetFast{true});
  EXPECT_EQ(count_logs("FAST: turned on in Settings"), 1);
  ASSERT_EQ(backoffs().size(), 1u);
  EXPECT_EQ(backoffs()[0].skip_until, 0u);
  EXPECT_EQ(backoffs()[0].failures, 0u);
  command(command::SetFast{true});
  EXPECT_EQ(backoffs().size(), 1u) << "an unchanged setting does nothing";
  connect();
  auto fast = phone->last(Keyword::FAST);
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->field(0), "1");
}

// Each case breaks one condition, and the same FASTGO must then be refused with that condition's
// code and reason. The not-supported code covers lasting reasons here and busy the passing ones.
TEST_F(FastTest, FastGoIsRefusedWithTheFirstFailingCheck) {
  struct Case {
    std::string name;
    std::function<void()> setup;
    std::string code;
    std::string reason;
  };
  const fs::path small = folder.path() / "small.txt";
  testing::write_file(small, "hello");
  const std::vector<Case> cases = {
      {"not showing",
       [&] {
         // The link is attached without showing a code first, so connect() can't be used.
         phone = std::make_shared<testing::FakeLink>(7);
         engine->attach_checked_link(phone, 7, "Pixel");
       },
       "not-supported", "this PC isn't the one showing the code"},
      {"turned off",
       [&] {
         restart(false, 0, 0);
         connect();
       },
       "not-supported", "turned off in Settings"},
      {"never offered",
       [&] {
         // The setting is off while the phone connects, so FAST is not sent. Turning it on
         // afterwards gets past the "turned off" check but doesn't make up for the missing offer
         // in this session.
         restart(false, 0, 0);
         connect();
         command(command::SetFast{true});
       },
       "not-supported", "this PC didn't say it can switch"},
      {"a PC",
       [&] {
         connect();
         // The third HELLO field starts with pc= here, where the phone in the end-to-end test
         // sends a plain model name. That alone turns the refusal to "the other side is a PC".
         from_phone(link::make_message(Keyword::HELLO, {"1.0", "12", "pc=\"Maker Model\" windows=11", "PAIR", ""}));
       },
       "not-supported", "the other side is a PC"},
      {"already switching",
       [&] {
         connect();
         // The setup's own offer is accepted and answers nothing. The FASTNO that is read later
         // comes from the second offer in the loop, which finds the first still being checked.
         fast_go();
       },
       "busy", "a switch is already under way"},
      {"saying goodbye",
       [&] {
         connect();
         command(command::Disconnect{});
       },
       "busy", "disconnecting"},
      {"sending",
       [&] {
         connect();
         // A file of five bytes is far below the size at which a batch is held for the faster
         // network, so the transfer starts at once and counts as under way.
         command(command::SendPaths{{small}});
       },
       "busy", "a transfer is under way"},
      {"receiving",
       [&] {
         connect();
         from_phone(link::make_message(Keyword::BATCH, {"1a2b3c", "5", "1", "10", "10", "0"}));
       },
       "busy", "a transfer is under way"},
  };
  // The engine starts afresh for every case, so a state left by one can't cause the refusal
  // expected in the next. Cases that need the setting off restart once more inside their setup.
  for (const Case& c : cases) {
    restart(true, 0, 0);
    c.setup();
    fast_go();
    EXPECT_EQ(fastno(), c.code) << c.name;
    EXPECT_EQ(count_logs("FAST: the PC can't switch (" + c.code + ": " + c.reason + "); staying on 2.4 GHz"), 1)
        << c.name;
  }
  // An address that doesn't parse, with 300 above the limit of 255 or with no text, refuses the
  // offer before any work starts. No check is asked for, so the Wi-Fi is left alone.
  for (const std::string address : {"300.1.2.3", ""}) {
    restart(true, 0, 0);
    connect();
    fast_go("5180", address);
    EXPECT_EQ(fastno(), "join-failed");
    EXPECT_EQ(count_logs("(join-failed: the phone's offer couldn't be read)"), 1);
    EXPECT_TRUE(requests->fast_checks.empty());
  }
}

// The frequency is optional. An empty field and "0" both become 0, which the log tells as not
// given, and the offer is accepted all the same.
TEST_F(FastTest, AnAcceptedOfferChecksThisPcWithThePhonesFrequency) {
  struct Case {
    std::string given;
    std::uint32_t mhz;
    std::string told;
  };
  for (const Case& c : {Case{"5180", 5180, "the phone's network is on 5180 MHz"}, Case{"", 0, "frequency not given"},
                        Case{"0", 0, "frequency not given"}}) {
    restart(true, 0, 0);
    connect();
    EXPECT_EQ(count_logs("FAST: \"Pixel\" can offer its 5 GHz network (FAST 1)"), 1);
    fast_go(c.given);
    EXPECT_EQ(count_logs("FAST: \"Pixel\" offers its 5 GHz network \"" + phone_network + "\" (" + c.told +
                         "); checking this PC's Wi-Fi"),
              1);
    ASSERT_EQ(requests->fast_checks.size(), 1u);
    EXPECT_EQ(requests->fast_checks[0].frequency, c.mhz);
    EXPECT_TRUE(phone->sent(Keyword::FASTNO).empty());
  }
}

class CheckRefusal : public FastTest, public ::testing::WithParamInterface<const char*> {};

// The refusal comes while this PC is still on its own network, so the phone can be told and the
// session stays connected. Backoff counts only switches that had already left that network.
TEST_P(CheckRefusal, IsPassedOnAndLeavesTheBackoffAlone) {
  restart(true, 0, 0);
  connect();
  fast_go();
  checked(std::string(GetParam()));
  EXPECT_EQ(fastno(), GetParam());
  EXPECT_EQ(count_logs("FAST: the PC can't switch (" + std::string(GetParam()) + "); staying on 2.4 GHz"), 1);
  EXPECT_TRUE(backoffs().empty());
  EXPECT_TRUE(phone->sent(Keyword::FASTMOVE).empty());
  // Ending a switch raises its cancel flag in every case, even when the check has already
  // answered, so no worker that still holds the flag goes on.
  EXPECT_TRUE(requests->fast_checks[0].cancel->load());
  EXPECT_EQ(engine->phase(), Phase::Connected);
  // The session goes on and may try again at once.
  fast_go();
  // The second offer gets a check of its own, which shows that the first switch left no "already
  // under way" state behind.
  EXPECT_EQ(requests->fast_checks.size(), 2u);
  restart(true, 0, 0);
  connect();
  EXPECT_FALSE(phone->sent(Keyword::FAST).empty()) << "nothing counted against the next session";
}

INSTANTIATE_TEST_SUITE_P(Codes, CheckRefusal, ::testing::Values("busy", "not-supported", "wifi-in-use", "no-5ghz"));

TEST_F(FastTest, MovingJoinsThePhonesNetworkAfterSayingSo) {
  restart(true, 0, 0);
  connect();
  fast_go();
  checked();
  EXPECT_EQ(phone->sent(Keyword::FASTMOVE).size(), 1u);
  EXPECT_EQ(count_logs("FAST: leaving this PC's own network to join the phone's 5 GHz one (a Wi-Fi card is on one "
                       "channel at a time)"),
            1);
  ASSERT_EQ(requests->fast_joins.size(), 1u);
  const qr::CodeInfo& target = requests->fast_joins[0].phone;
  EXPECT_EQ(target.network_name, phone_network);
  EXPECT_EQ(target.passphrase, phone_passphrase);
  EXPECT_EQ(target.frequency, 5180u);
  EXPECT_EQ(target.phone_address, loopback);
  EXPECT_EQ(target.port, 41000);
  advance(milliseconds(2'500));
  joined(loopback);
  EXPECT_EQ(count_logs("FAST: joined in 2.5 s; connecting to the phone at 127.0.0.1"), 1);
  ASSERT_EQ(requests->switch_links.size(), 1u);
  EXPECT_EQ(requests->switch_links[0].host, "127.0.0.1");
  EXPECT_EQ(requests->switch_links[0].port, 41000);
  EXPECT_EQ(requests->switch_links[0].time_left, milliseconds(25'500)) << "until 28 s after the start";
}

// Once the PC has left its network a failure costs something: the failure count goes up, a wait is
// set, the old link is closed and the own network has to be restored.
TEST_F(FastTest, AFailureAfterMovingBacksOffAnHourThenAWeekAndBringsTheNetworkBack) {
  struct Case {
    std::uint32_t before;
    std::uint32_t after;
    std::uint64_t skip;
    std::string for_how_long;
  };
  // The count stops at the largest value instead of wrapping to 0. A wrapped count would look like
  // a first failure and shorten the wait from a week to an hour.
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  for (const Case& c : {Case{0, 1, 3'600, "an hour"}, Case{1, 2, 604'800, "a week"},
                        Case{most, most, 604'800, "a week"}}) {
    restart(true, 0, c.before);
    connect();
    // A copy of the name and passphrase in use before the switch. The restore must use the same
    // ones, since the phone reconnects to the network it already knows.
    const testing::WorkerRequests::Hosting own = requests->hosting.back();
    fast_go();
    checked();
    joined(std::nullopt, "the phone's network wasn't found");
    EXPECT_EQ(count_logs("FAST: couldn't join the phone's network (the phone's network wasn't found); staying on "
                         "2.4 GHz"),
              1);
    EXPECT_EQ(count_logs("FAST: bringing this PC's own network back; the phone reconnects to it"), 1);
    EXPECT_EQ(count_logs("FAST: a switch failed here " + std::to_string(c.after) + " time(s) in a row; not offering "
                         "one for " + c.for_how_long),
              1);
    ASSERT_EQ(backoffs().size(), 1u);
    EXPECT_EQ(backoffs()[0].failures, c.after);
    EXPECT_EQ(backoffs()[0].skip_until, clock.unix_seconds() + c.skip);
    EXPECT_TRUE(phone->sent(Keyword::FASTNO).empty()) << "off its network this PC tells the phone nothing";
    ASSERT_EQ(requests->restores.size(), 1u);
    EXPECT_EQ(requests->restores[0].network_name, own.network_name);
    EXPECT_EQ(requests->restores[0].passphrase, own.passphrase);
    EXPECT_EQ(phone->close_reason, "this PC left its network for the switch");
    EXPECT_EQ(engine->phase(), Phase::Reconnecting);
  }
}

// No restart happens between the sessions, so this checks that the running engine keeps the
// backoff itself and doesn't rely on the values given at its start.
TEST_F(FastTest, AfterOneFailedSwitchNothingIsOfferedForAnHour) {
  restart(true, 0, 0);
  connect();
  fast_go();
  checked();
  joined(std::nullopt, "gone");
  command(command::Disconnect{});
  ASSERT_EQ(engine->phase(), Phase::Idle);
  // The wait is 3,600 s, and moving 3,539 s leaves 61 s. Rounded up to minutes that is the 2 min
  // in the log line below.
  clock.advance(seconds(3'600 - 61));
  connect();
  EXPECT_EQ(count_logs("trying again in 2 min)"), 1);
  EXPECT_TRUE(phone->sent(Keyword::FAST).empty());
  command(command::Disconnect{});
  // The last 61 s bring the clock exactly to skip_until, and at that very second the PC offers
  // again.
  clock.advance(seconds(61));
  connect();
  EXPECT_EQ(phone->sent(Keyword::FAST).size(), 1u);
}

TEST_F(FastTest, TheDeadlineDependsOnHowFarTheSwitchGot) {
  struct Case {
    std::string name;
    std::function<void()> steps;
    seconds deadline;
    std::string code;
    bool told;  // FASTNO goes to the phone only while this PC is still on its network
  };
  const std::vector<Case> cases = {
      {"checking", [] {}, seconds(22), "join-failed", true},
      {"joining", [&] { checked(); }, seconds(28), "join-failed", false},
      {"connecting",
       [&] {
         checked();
         joined(loopback);
       },
       seconds(28), "connect-failed", false},
  };
  for (const Case& c : cases) {
    restart(true, 0, 0);
    connect();
    fast_go();
    c.steps();
    advance(c.deadline);
    EXPECT_EQ(count_logs("FAST: gave up"), 0) << c.name;
    advance_to_deadline();
    EXPECT_EQ(count_logs("FAST: gave up (" + c.code + ": not done in " + std::to_string(c.deadline.count()) +
                         " s); staying on 2.4 GHz"),
              1)
        << c.name;
    EXPECT_EQ(fastno(), c.told ? c.code : std::string()) << c.name;
    EXPECT_EQ(backoffs().size(), c.told ? 0u : 1u) << c.name;
  }
}

TEST_F(FastTest, ASwitchReachingTheCheckAtSecondTwentyGetsTenSecondsMore) {
  restart(true, 0, 0);
  connect();
  fast_go();
  advance(seconds(1));
  checked();
  advance(seconds(14));
  joined(loopback);
  advance(seconds(5));
  switch_link_opens();
  EXPECT_EQ(count_logs("FAST: switch link 1 open (127.0.0.1:"), 1);
  advance(seconds(9));  // second 29: past the 28, within the check's ten
  EXPECT_EQ(count_logs("FAST: gave up"), 0);
  advance_to_deadline();
  EXPECT_EQ(count_logs("FAST: gave up (check-failed: not done in 30 s); staying on 2.4 GHz"), 1);
  // The switch link is closed: its far end sees the connection end.
  std::uint8_t byte = 0;
  silent_phone.set_time_limits(seconds(5), seconds(5));
  EXPECT_EQ(silent_phone.receive({&byte, 1}).status, os::IoStatus::ended);
}

// The own network was never taken down, so there is nothing to restore and no failure to count.
// The session waits for the phone as after any other lost link.
TEST_F(FastTest, TheOldLinkDroppingBeforeTheMoveIsALoss) {
  restart(true, 0, 0);
  connect();
  fast_go();
  post(EngineMessage{link::LinkMessage{7, link::Closed{"gone"}}});
  EXPECT_EQ(count_logs("FAST: the old link dropped during the switch; abandoned it"), 1);
  EXPECT_EQ(engine->phase(), Phase::Reconnecting);
  EXPECT_TRUE(backoffs().empty());
  EXPECT_TRUE(requests->restores.empty());
}

// After the move the old link is expected to close, since its network is gone, and that alone must
// not end the session. The switch link closing does end the switch, whether the old link had
// closed before it or not.
TEST_F(FastTest, TheSwitchLinkClosingEndsTheSwitchAsTheOldLinkStands) {
  struct Case {
    bool old_link_closed_first;
    std::string line;
  };
  for (const Case& c : {Case{false, "FAST: the switch link closed before the switch ("},
                        Case{true, "FAST: the switch link closed too ("}}) {
    restart(true, 0, 0);
    connect();
    fast_go();
    checked();
    joined(loopback);
    switch_link_opens();
    if (c.old_link_closed_first) {
      post(EngineMessage{link::LinkMessage{7, link::Closed{"gone"}}});
      EXPECT_EQ(count_logs("FAST: the old link closed (this PC left its own network for the phone's)"), 1);
      EXPECT_EQ(engine->phase(), Phase::Connected) << "the switch goes on";
    }
    // Closing the far end is a real socket event, noticed on the engine's side some time later.
    // That is why the test pumps for the log line instead of checking at once.
    silent_phone.close();
    ASSERT_TRUE(pump_until([&] { return count_logs(c.line) == 1; })) << c.line;
    EXPECT_EQ(backoffs().size(), 1u);
    EXPECT_EQ(requests->restores.size(), 1u);
    EXPECT_EQ(engine->phase(), Phase::Reconnecting);
    EXPECT_TRUE(phone->sent(Keyword::FASTNO).empty());
  }
}

TEST_F(FastTest, ThePhoneFailingTheSwitchLinksCheckEndsTheSwitch) {
  restart(true, 0, 0);
  connect();
  fast_go();
  reach_the_check();
  phone_sends_nonce();
  // The nonce has to come first, as QROK answers a check that is already open. Its 64 zeros are
  // well formed but don't match the proof the engine expects, so the check fails at once instead
  // of running to its deadline.
  on_switch_link(link::make_message(Keyword::QROK, {"Pixel", std::string(64, '0')}));
  EXPECT_EQ(count_logs("FAST: the phone failed the check on the switch link; staying on 2.4 GHz"), 1);
  EXPECT_EQ(backoffs().size(), 1u);
  EXPECT_EQ(requests->restores.size(), 1u);
  EXPECT_EQ(engine->phase(), Phase::Reconnecting);
}

// FASTGO is accepted with a secret that can't be read, because the secret is first needed in the
// switch link's check. There the phone's messages are dropped, and only the clock ends the switch.
TEST_F(FastTest, AnUnusableSecretFromThePhoneLeavesTheSwitchToItsDeadline) {
  restart(true, 0, 0);
  connect();
  fast_go("5180", "127.0.0.1", "not a secret");
  reach_the_check();
  phone_sends_nonce();
  EXPECT_EQ(count_logs("FAST: gave up"), 0) << "the phone's messages are dropped";
  // One jump of 29 s passes the 28 s limit, and the log says 29 s: the line tells the time that
  // passed, not the limit.
  advance(seconds(29));
  EXPECT_EQ(count_logs("FAST: gave up (check-failed: not done in 29 s); staying on 2.4 GHz"), 1);
}

// A passed check doesn't complete the switch, which stays open until the phone confirms or
// declines. Another message in between is logged and ignored, and FASTNO then counts as a failure,
// as this PC has already moved.
TEST_F(FastTest, AfterTheSwitchLinksCheckOnlyFastOkOrFastNoEndTheSwitch) {
  restart(true, 0, 0);
  connect();
  fast_go();
  reach_the_check();
  auto phone_5g = checking_phone();
  // The phone's side of the check waits for the engine's answers, so it runs on its own thread
  // while this one pumps the engine. Running it here would leave both sides waiting for each
  // other.
  auto check = std::async(std::launch::async, [&] { return phone_5g->run_check().kind; });
  ASSERT_TRUE(pump_until([&] { return check.wait_for(seconds(0)) == std::future_status::ready; }));
  ASSERT_EQ(check.get(), link::CheckResult::Kind::passed);
  ASSERT_TRUE(pump_until([&] { return count_logs("FAST: switch link checked") == 1; }));

  // The message is written raw, with the byte 0x1F between keyword and field. The hex escape ends
  // at the s because that is no hex digit; a name starting with a to f or a digit would be read as
  // part of the escape.
  phone_5g->link().send_message("PLAY\x1Fsecret-name.mp4");
  phone_5g->link().send_message(link::make_message(Keyword::FASTNO, {"no-5ghz"}));
  ASSERT_TRUE(pump_until([&] { return count_logs("FAST: the phone gave up (no-5ghz); staying on 2.4 GHz") == 1; }));
  EXPECT_EQ(count_logs("FAST: unexpected message on the switch link: PLAY"), 1);
  EXPECT_EQ(count_logs("secret-name"), 0) << "only the keyword is logged";
  EXPECT_TRUE(phone_5g->closed_reason()) << "the switch link is closed";
  EXPECT_EQ(backoffs().size(), 1u);
  EXPECT_EQ(engine->phase(), Phase::Reconnecting);
}

// A returning phone wins over the switch at either stage: its new link 8 takes over the session,
// the old link is closed and the user is told of the reconnection.
TEST_F(FastTest, ThePhoneComingBackOnANewLinkAbandonsTheSwitch) {
  for (const bool moved : {false, true}) {
    restart(true, 0, 0);
    connect();
    fast_go();
    if (moved) checked();
    auto returning = std::make_shared<testing::FakeLink>(8);
    engine->attach_checked_link(returning, 8, "Pixel");
    settle();
    EXPECT_EQ(count_logs("FAST: the phone came back on a new link; abandoned the switch"), 1) << moved;
    EXPECT_TRUE(requests->fast_checks[0].cancel->load());
    EXPECT_TRUE(phone->closed());
    EXPECT_TRUE(phone->sent(Keyword::FASTNO).empty());
    EXPECT_EQ(engine->phase(), Phase::Connected);
    EXPECT_EQ(events_of<event::Notify>().back().title,
              i18n::filled_text_for("core_reconnected", {{"name", "Pixel"}}));
    // Only a switch that had left this PC's network counts as a failure.
    EXPECT_EQ(backoffs().size(), moved ? 1u : 0u);
  }
}

TEST_F(FastTest, ThePhoneGivingUpEndsTheSwitchWithoutAnAnswer) {
  restart(true, 0, 0);
  connect();
  // connect() has already sent FAST once, so this is the second time in the session and must add
  // no log line.
  from_phone(link::make_message(Keyword::FAST, {"1"}));
  EXPECT_EQ(count_logs("can offer its 5 GHz network"), 1) << "once per session";
  from_phone(link::make_message(Keyword::FASTNO, {"busy"}));
  EXPECT_EQ(count_logs("FAST: the phone won't offer its network (busy)"), 1);
  // The earlier FASTNO came with no switch running and was only logged. It doesn't bar the phone
  // from offering its network later in the session.
  fast_go();
  from_phone(link::make_message(Keyword::FASTNO, {"no-5ghz"}));
  EXPECT_EQ(count_logs("FAST: the phone gave up (no-5ghz); staying on 2.4 GHz"), 1);
  EXPECT_TRUE(phone->sent(Keyword::FASTNO).empty());
  EXPECT_TRUE(requests->fast_checks[0].cancel->load());
  // A late check result for the abandoned switch changes nothing.
  checked();
  EXPECT_TRUE(phone->sent(Keyword::FASTMOVE).empty());
}

// A transfer the phone starts goes before the switch. The PC is still on its own network, so it
// answers the switch with FASTNO busy and accepts the batch with GO on the same link.
TEST_F(FastTest, ABatchFromThePhoneAbandonsTheSwitchAndIsTaken) {
  restart(true, 0, 0);
  connect();
  fast_go();
  from_phone(link::make_message(Keyword::BATCH, {"1a2b3c", "5", "1", "10", "10", "0"}));
  EXPECT_EQ(count_logs("FAST: the phone offered a batch during the switch; abandoned the switch"), 1);
  EXPECT_EQ(fastno(), "busy");
  EXPECT_EQ(phone->sent(Keyword::GO).size(), 1u);
}

TEST_F(FastTest, DisconnectingAbandonsTheSwitch) {
  // Still on its own network: the phone is told and the goodbye goes as usual.
  restart(true, 0, 0);
  connect();
  fast_go();
  command(command::Disconnect{});
  EXPECT_EQ(count_logs("FAST: disconnecting; abandoned the switch"), 1);
  EXPECT_EQ(fastno(), "busy");
  EXPECT_EQ(phone->sent(Keyword::BYE).size(), 1u);
  // The session is still connected because the goodbye has only just been sent. The second part
  // ends at Idle at once, as it has no link left on which to wait.
  EXPECT_EQ(engine->phase(), Phase::Connected);

  // Off its network no goodbye can reach the phone: the session ends and the phone's network is left.
  restart(true, 0, 0);
  connect();
  fast_go();
  checked();
  joined(loopback);
  command(command::Disconnect{});
  EXPECT_EQ(count_logs("FAST: disconnecting; abandoned the switch"), 1);
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(events_of<event::Notify>().back().title, i18n::text_for("core_you_disconnected"));
  // The session is over, so the own network isn't brought back for the phone. The phone's network
  // is left instead, and the failure still counts because this PC had moved.
  EXPECT_TRUE(requests->restores.empty());
  EXPECT_GE(requests->leaves, 1);
  EXPECT_EQ(backoffs().size(), 1u);
  EXPECT_TRUE(requests->switch_links[0].cancel->load());
}

// Showing a new code replaces the session while the check is still running. The raised flag tells
// the worker that its result is no longer wanted.
TEST_F(FastTest, TheSessionEndingAbandonsTheSwitch) {
  restart(true, 0, 0);
  connect();
  fast_go();
  command(command::ShowCode{});
  EXPECT_EQ(count_logs("FAST: the session ended during the switch"), 1);
  EXPECT_TRUE(requests->fast_checks[0].cancel->load());
}

// Both switches belong to one session, so the session number can't tell the results apart. The
// first answer carries the first switch's flag and is ignored, and only the second one brings
// FASTMOVE.
TEST_F(FastTest, AResultOfAnAbandonedSwitchIsNotTakenForTheNextOne) {
  restart(true, 0, 0);
  connect();
  fast_go();
  from_phone(link::make_message(Keyword::FASTNO, {"busy"}));
  fast_go();
  ASSERT_EQ(requests->fast_checks.size(), 2u);
  post(EngineMessage{result::FastChecked{engine->session(), std::nullopt, requests->fast_checks[0].cancel}});
  EXPECT_FALSE(phone->last(Keyword::FASTMOVE)) << "the first switch's answer";
  checked();
  EXPECT_TRUE(phone->last(Keyword::FASTMOVE));
}

TEST_F(FastTest, LateJoinsAreLeftAgain) {
  restart(true, 0, 0);
  connect();
  // A join can finish after its session has gone. It succeeded, so this PC is now on a network
  // nobody needs and has to leave it.
  post(EngineMessage{result::FastJoined{engine->session() - 1, loopback, {}, nullptr}});
  EXPECT_EQ(count_logs("FAST: a join that was given up on has finished; leaving that network"), 1);
  EXPECT_EQ(requests->leaves, 1);
  // This join failed, so there is no network to leave. The result is logged as late because no
  // switch is running, but the count of leaves stays at 1.
  joined(std::nullopt, "ended");
  EXPECT_EQ(count_logs("FAST: a join that was given up on has finished"), 2);
  EXPECT_EQ(requests->leaves, 1);
}

TEST_F(FastTest, TheOwnNetworkComingBackIsLogged) {
  restart(true, 0, 0);
  connect();
  fast_go();
  checked();
  joined(std::nullopt, "gone");
  // 0xC0A83101 is read byte by byte: C0 is 192, A8 is 168, 31 is 49 and 01 is 1, which gives the
  // address in the log line.
  post(EngineMessage{result::OwnNetworkBack{engine->session(), true, {}, 0xC0A83101}});
  EXPECT_EQ(count_logs("FAST: this PC's own network is back (this PC is 192.168.49.1); waiting for the phone"), 1);
  post(EngineMessage{result::OwnNetworkBack{engine->session(), false, "the adapter is off", std::nullopt}});
  EXPECT_EQ(count_logs("FAST: couldn't bring this PC's own network back: the adapter is off"), 1);
  // One brought up for a session that is over goes down again.
  post(EngineMessage{result::OwnNetworkBack{engine->session() - 1, true, {}, std::nullopt}});
  EXPECT_EQ(requests->take_downs, 1);
}

// The two parts together pass the hold's limit of 12 s: 5 + 8 = 13 s in the first, 13 s in the
// second. The eight seconds stay below the check's limit of 22 s, so no timeout of the switch gets
// in the way.
TEST_F(FastTest, TheHoldEndsWhenTheSwitchBeginsOrTheQueueEmpties) {
  const fs::path big = sparse_file("big.bin", 100'000'000);
  restart(true, 0, 0);
  connect();
  command(command::SendPaths{{big}});
  advance(seconds(5));
  fast_go();
  advance(seconds(8));
  EXPECT_EQ(count_logs("didn't offer its network in time"), 0) << "the phone did offer";

  restart(true, 0, 0);
  connect();
  command(command::SendPaths{{big}});
  command(command::ClearQueue{});
  advance(seconds(13));
  EXPECT_EQ(count_logs("didn't offer its network in time"), 0) << "nothing is held any more";
}

TEST_F(FastTest, ABigBatchWaitsUpToTwelveSecondsForTheFasterNetwork) {
  const fs::path big = sparse_file("big.bin", 100'000'000);
  const fs::path almost = sparse_file("almost.bin", 99'999'999);

  restart(true, 0, 0);
  connect();
  command(command::SendPaths{{big}});
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty());
  EXPECT_EQ(count_logs("FAST: holding a big batch (" + i18n::format_size(100'000'000) +
                       ") for the phone's 5 GHz network"),
            1);
  advance(seconds(12));
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty());
  advance_to_deadline();
  EXPECT_EQ(count_logs("FAST: the phone didn't offer its network in time; sending over 2.4 GHz"), 1);
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 1u);
  EXPECT_EQ(count_logs("FAST: holding a big batch"), 1);

  struct Case {
    std::string name;
    bool fast;
    bool phone_can_offer;
    fs::path file;
  };
  for (const Case& c : {Case{"below the size", true, true, almost}, Case{"phone can't offer", true, false, big},
                        Case{"fast off", false, true, big}}) {
    restart(c.fast, 0, 0);
    connect(c.phone_can_offer);
    command(command::SendPaths{{c.file}});
    EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 1u) << c.name;
    EXPECT_EQ(count_logs("FAST: holding"), 0) << c.name;
  }
}

// The refused switch doesn't release the batch at once, because the phone may still offer again
// within the hold. The hold's own clock sends it, and 13 s is past the limit of 12.
TEST_F(FastTest, AHeldBatchStillGoesWhenTheHoldEndsAfterAFailedSwitch) {
  const fs::path big = sparse_file("big.bin", 150'000'000);
  restart(true, 0, 0);
  connect();
  command(command::SendPaths{{big}});
  fast_go();
  checked(std::string("no-5ghz"));
  // Not held for ever: the clock still ends the hold, and nothing is sent during the switch.
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty());
  advance(seconds(13));
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 1u);
}

// The workers' jobs, with pauses recorded rather than waited.
class TickingNet final : public Net {
 public:
  explicit TickingNet(testing::ManualClock& clock) : clock_(clock) {}
  os::SocketResult listen(std::uint16_t port) override { return os::Socket::listen_ipv4(port); }
  // Connecting takes no time on the manual clock, so the recorded limits shrink only by the pauses
  // between tries. The host and port are ignored, and an answering net connects to a listener of
  // its own.
  os::SocketResult connect(const std::string&, std::uint16_t, milliseconds limit) override {
    limits.push_back(limit);
    if (answer) {
      // The listener is a member so that it outlives this call. As a local it would close on
      // return, before the accepted link could be used.
      listener = os::Socket::listen_ipv4(0).socket;
      return os::Socket::connect("127.0.0.1", listener.local_port(), seconds(5));
    }
    os::SocketResult refused;
    refused.status = os::IoStatus::failed;
    refused.error = "Connection refused";
    return refused;
  }
  void pause(milliseconds length) override {
    pauses.push_back(length);
    clock_.advance(length);
  }
  bool answer = false;
  os::Socket listener;
  std::vector<milliseconds> limits;
  std::vector<milliseconds> pauses;

 private:
  testing::ManualClock& clock_;
};

TEST(FastWorkers, TheJoinStopsHostingBetweenPausesAndMayBeCanceled) {
  testing::FakePlatform platform;
  testing::ManualClock clock;
  TickingNet net(clock);
  platform.set_join_for_switch(AddressResult::success(0x0A000001));
  std::atomic<bool> cancel{false};
  result::FastJoined got = join_for_switch_steps(platform, net, qr::CodeInfo{}, cancel, 4);
  EXPECT_EQ(got.session, 4u);
  EXPECT_EQ(got.phone_address, 0x0A000001u);
  EXPECT_EQ(net.pauses, (std::vector<milliseconds>{milliseconds(300), milliseconds(500)}));
  EXPECT_EQ(platform.calls("stop_hosting_for_switch"), 1);
  EXPECT_EQ(platform.calls("join_for_switch"), 1);

  // Given up before the network was stopped: it stays up for the phone to come back to.
  cancel = true;
  got = join_for_switch_steps(platform, net, qr::CodeInfo{}, cancel, 4);
  EXPECT_EQ(got.error, "ended");
  EXPECT_FALSE(got.phone_address);
  EXPECT_EQ(platform.calls("stop_hosting_for_switch"), 1);
  EXPECT_EQ(platform.calls("join_for_switch"), 1);

  // Given up while stopping it: no join follows.
  std::atomic<bool> late{false};
  class CancelOnPause final : public Net {
   public:
    explicit CancelOnPause(std::atomic<bool>& flag) : flag_(flag) {}
    os::SocketResult listen(std::uint16_t) override { return {}; }
    os::SocketResult connect(const std::string&, std::uint16_t, milliseconds) override { return {}; }
    void pause(milliseconds length) override {
      if (length == pause_before_switch_join) flag_ = true;
    }

   private:
    std::atomic<bool>& flag_;
  } canceling(late);
  got = join_for_switch_steps(platform, canceling, qr::CodeInfo{}, late, 4);
  EXPECT_EQ(got.error, "ended");
  EXPECT_EQ(platform.calls("stop_hosting_for_switch"), 2);
  EXPECT_EQ(platform.calls("join_for_switch"), 1);

  cancel = false;
  platform.set_join_for_switch(AddressResult::failure("no such network"));
  got = join_for_switch_steps(platform, net, qr::CodeInfo{}, cancel, 4);
  EXPECT_EQ(got.error, "no such network");
}

TEST(FastWorkers, TheSwitchLinkIsTriedUntilTheDeadlineEachTryWithinTheTimeLeft) {
  testing::ManualClock clock;
  TickingNet net(clock);
  std::atomic<bool> cancel{false};
  // With 1,700 ms in all and 500 ms between tries, the tries start with 1,700, 1,200, 700 and 200
  // ms left, and each gets exactly that as its limit. After the next pause the deadline has
  // passed, so no fifth try is made.
  const Instant deadline = clock.now() + milliseconds(1'700);
  result::FastLinkOpened got = open_switch_link(net, clock, "192.168.1.2", 41000, deadline, cancel, 9);
  EXPECT_FALSE(got.socket.valid());
  EXPECT_EQ(got.error, "no time left");
  EXPECT_EQ(net.limits, (std::vector<milliseconds>{milliseconds(1'700), milliseconds(1'200), milliseconds(700),
                                                    milliseconds(200)}));

  // A fresh net starts with no recorded limits. Twenty seconds are left here, but a single try
  // gets at most five, so one silent address can't use up the whole time.
  TickingNet answering(clock);
  answering.answer = true;
  got = open_switch_link(answering, clock, "127.0.0.1", 41000, clock.now() + seconds(20), cancel, 9);
  EXPECT_TRUE(got.socket.valid());
  EXPECT_EQ(answering.limits, (std::vector<milliseconds>{milliseconds(5'000)}));

  // A flag raised beforehand stops the work before the first try, so no limit is recorded and the
  // error is "ended" rather than "no time left".
  cancel = true;
  TickingNet canceled(clock);
  got = open_switch_link(canceled, clock, "127.0.0.1", 41000, clock.now() + seconds(20), cancel, 9);
  EXPECT_TRUE(canceled.limits.empty());
  EXPECT_EQ(got.error, "ended");
}

// The phone's network is left once, before the first try. Three failed tries have two pauses
// between them and none after the last, and the last error is handed back.
TEST(FastWorkers, TheOwnNetworkIsTriedThreeTimesTwoSecondsApart) {
  testing::FakePlatform platform;
  testing::ManualClock clock;
  TickingNet net(clock);
  platform.set_hosting(AddressResult::failure("the adapter is busy"));
  result::OwnNetworkBack got = restore_own_network(platform, net, "DIRECT-xy-Quillimar", "pass", 3);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, "the adapter is busy");
  EXPECT_EQ(platform.calls("leave_phone_network"), 1);
  EXPECT_EQ(platform.calls("start_hosting"), 3);
  EXPECT_EQ(net.pauses, (std::vector<milliseconds>{seconds(2), seconds(2)}));

  platform.set_hosting(AddressResult::success(0xC0A83101));
  got = restore_own_network(platform, net, "DIRECT-xy-Quillimar", "pass", 3);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.own_address, 0xC0A83101u);
  // The count runs on from the three failed tries above, so 4 means the second call succeeded at
  // its first try and stopped there.
  EXPECT_EQ(platform.calls("start_hosting"), 4);
}

// A scripted phone, the fake platform standing in for Wi-Fi, and the phone's "5 GHz network" a
// second loopback listener.
class FastEndToEnd : public FastTest {
 protected:
  // The phone's side of one batch: takes it, keeps the file's digest, says DONE.
  static std::string phone_takes_batch(testing::ScriptedPeer& p) {
    // Failures come back as short texts, which can't equal a file's digest. The comparison in the
    // test then shows which step was missed.
    auto batch = p.wait_for_message(Keyword::BATCH);
    if (!batch) return "no batch";
    const std::string id(batch->field(0));
    // GO has to be sent before waiting for the file, as it is the phone's consent to the batch.
    // DONE follows once the file has arrived whole, and the engine then logs the batch as
    // finished.
    p.link().send_message(link::make_message(Keyword::GO, {id}));
    auto file = p.wait_for<link::FileIn>([](const link::FileIn& f) { return f.kind == link::FileKind::Done; });
    if (!file) return "no file";
    const std::string digest = digest_of(file->path);
    p.link().send_message(link::make_message(Keyword::DONE, {id, "1", "0", "success", ""}));
    return digest;
  }
  // The peers run on other threads and need answers from the engine, which this thread drives.
  // Waiting on the future directly would stop the engine, so it is pumped until the future is
  // ready or 20 seconds have passed.
  template <typename T>
  bool pump_until_ready(std::future<T>& f) {
    return pump_until([&] { return f.wait_for(seconds(0)) == std::future_status::ready; }, seconds(20));
  }
};

TEST_F(FastEndToEnd, TheSessionMovesToTheSwitchLinkAndFilesGoBeforeAndAfter) {
  // One failure long ago: a completed switch clears it.
  restart(true, clock.unix_seconds() - 10, 1, true);
  // Only the Wi-Fi steps are played by the fake platform: the check finds nothing against
  // switching, and the join reports 127.0.0.1. The start values above set skip_until 10 s in the
  // past with one failure, so the PC may offer again while there is still a count to clear.
  platform->set_check_fast(std::nullopt);
  platform->set_join_for_switch(AddressResult::success(loopback));

  show_code_and_host();
  SocketPair pair = loopback_pair();
  testing::ScriptedPeer::Options options;
  // At first the PC shows the code and the phone scans it, so the peer needs the secret from the
  // code on show. On the switch link the roles are the other way round.
  options.role = link::Role::scanning;
  options.code_secret = shown_code().code_secret;
  options.name = "Pixel";
  options.incoming = folder.path() / "phone-2g";
  fs::create_directories(options.incoming);
  auto old_link = std::make_unique<testing::ScriptedPeer>(std::move(pair.peer_side), options);
  // The accepted socket is posted the way the listener's worker would do it. From here the engine
  // runs its real check against the peer.
  post(EngineMessage{result::Incoming{engine->session(), std::move(pair.engine_side)}});
  auto paired = std::async(std::launch::async, [&] {
    if (old_link->run_check().kind != link::CheckResult::Kind::passed) return false;
    old_link->link().send_message(link::make_message(Keyword::HELLO, {"1.0", "12", "Pixel 9", "PAIR", "999999999"}));
    old_link->link().send_message(link::make_message(Keyword::FAST, {"1"}));
    return true;
  });
  ASSERT_TRUE(pump_until_ready(paired));
  ASSERT_TRUE(paired.get());
  ASSERT_TRUE(pump_until([&] { return count_logs("can offer its 5 GHz network") == 1; }));

  // A file before the switch.
  const fs::path first = folder.path() / "before.bin";
  // At 700,000 bytes the file is far below the size for a hold, so it goes out on the old link at
  // once although the phone has just said it can offer its network.
  testing::write_file(first, testing::pseudo_random_content(700'000, 1));
  command(command::SendPaths{{first}});
  auto before = std::async(std::launch::async, [&] { return phone_takes_batch(*old_link); });
  ASSERT_TRUE(pump_until_ready(before));
  EXPECT_EQ(before.get(), digest_of(first));
  ASSERT_TRUE(pump_until([&] { return count_logs("\"Pixel\" finished batch") == 1; }));

  // The phone's network: a listener the switch link reaches.
  os::Socket phone_listener = os::Socket::listen_ipv4(0).socket;
  const std::string switch_secret = crypto::hex(crypto::random_bytes(16));
  old_link->link().send_message(link::make_message(
      Keyword::FASTGO, {phone_network, phone_passphrase, "5745", switch_secret, "127.0.0.1",
                        std::to_string(phone_listener.local_port())}));
  // Declared outside the thread's function because the peer is used again after the switch. The
  // thread creates it, and this thread touches it only once the future is ready.
  std::unique_ptr<testing::ScriptedPeer> new_link;
  auto switched = std::async(std::launch::async, [&] {
    os::Socket accepted = testing::accept_one(phone_listener);
    testing::ScriptedPeer::Options o;
    o.role = link::Role::showing;
    o.code_secret = switch_secret;
    o.name = "Pixel";
    o.incoming = folder.path() / "phone-5g";
    o.link_number = 901;
    fs::create_directories(o.incoming);
    new_link = std::make_unique<testing::ScriptedPeer>(std::move(accepted), o);
    // The PC must prove this session's key too.
    new_link->carry_session_from(*old_link);
    new_link->session().phone_holds_key = true;
    new_link->begin();
    const link::CheckResult r = new_link->run_check();
    // The reason is reported from here because the main thread gets only true or false. Returning
    // false lets the assertion there print the engine's log as well.
    if (r.kind != link::CheckResult::Kind::passed) {
      ADD_FAILURE() << r.reason << " " << r.log_line;
      return false;
    }
    // FASTOK completes the switch. Until it arrives the engine has a checked second link but still
    // waits for the phone's word.
    new_link->link().send_message(link::make_message(Keyword::FASTOK, {}));
    return true;
  });
  ASSERT_TRUE(pump_until_ready(switched));
  ASSERT_TRUE(switched.get()) << ::testing::PrintToString(logs);
  ASSERT_TRUE(pump_until([&] { return count_logs("FAST: switched to the 5 GHz link in ") == 1; }));
  EXPECT_EQ(count_logs("FAST: switch link checked"), 1);
  EXPECT_EQ(count_logs("(5745 MHz); this PC stopped hosting and is the phone's scanner now"), 1);
  // Messages already received on the old link can still be read here, so FASTMOVE is found even
  // though the switch is over and the link is closed.
  EXPECT_TRUE(old_link->wait_for_message(Keyword::FASTMOVE));
  EXPECT_TRUE(old_link->closed_reason()) << "the old link is closed";
  EXPECT_EQ(platform->calls("stop_hosting_for_switch"), 1);
  ASSERT_EQ(backoffs().size(), 1u);
  // The engine started with one failure, so two zeros show that the finished switch cleared the
  // count. An untouched count would have turned the next failure into a week's wait.
  EXPECT_EQ(backoffs()[0].failures, 0u);
  EXPECT_EQ(backoffs()[0].skip_until, 0u);
  EXPECT_EQ(engine->phase(), Phase::Connected);

  // A file after the switch goes over the switch link.
  const fs::path second = folder.path() / "after.bin";
  testing::write_file(second, testing::pseudo_random_content(1'300'000, 2));
  command(command::SendPaths{{second}});
  auto after = std::async(std::launch::async, [&] { return phone_takes_batch(*new_link); });
  ASSERT_TRUE(pump_until_ready(after));
  // The batch was taken by the peer on the new link, so a matching digest shows that the session,
  // its key and its transfers all moved over.
  EXPECT_EQ(after.get(), digest_of(second));
  ASSERT_TRUE(pump_until([&] { return count_logs("\"Pixel\" finished batch") == 2; }));

  // A second offer now finds this PC no longer showing a code.
  new_link->link().send_message(link::make_message(
      Keyword::FASTGO, {phone_network, phone_passphrase, "5745", switch_secret, "127.0.0.1", "1"}));
  // The PC joined the phone's network as the scanning side, so it has no network of its own to
  // leave and refuses. The offer's port 1 is never tried.
  ASSERT_TRUE(pump_until([&] { return count_logs("this PC isn't the one showing the code") == 1; }));
}

}  // namespace
}  // namespace quillimar::engine
