#include <future>

#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "core/qr/typed_code.h"
#include "engine_fixture.h"
#include "support/raw_end.h"
#include "support/scripted_peer.h"

namespace quillimar::engine {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string t(std::string_view key) { return std::string(i18n::text_for(key)); }

// A code link of a phone for UseCode.
std::string phone_link(const std::string& secret = "00112233445566778899aabbccddeeff") {
  // The tests below rely on three of these values coming back out: the network DIRECT-ab-Phone,
  // port 5000 and the name, whose %20 has to be decoded to give "My phone".
  return "https://quillimar.example/qr#v=1&s=DIRECT-ab-Phone&p=secretpass&port=5000&k=" + secret + "&n=My%20phone";
}

TEST_F(EngineTest, PublishesOneStatusAtStartAndNoneForAnUnchangedSnapshot) {
  // SetUp has already started the engine, which publishes its first status by itself. The two
  // settle calls then offer the same snapshot again, and the count has to stay at one.
  ASSERT_EQ(events_of<event::Status>().size(), 1u);
  settle();
  settle();
  EXPECT_EQ(events_of<event::Status>().size(), 1u);
  EXPECT_EQ(events_of<event::Status>()[0].snapshot.phase, Phase::Idle);
  EXPECT_EQ(events_of<event::Status>()[0].snapshot.peer_name, t("core_the_phone"));
}

TEST_F(EngineTest, CancelConnectingWhileIdleDoesNothing) {
  const auto before = events.size();
  command(command::CancelConnecting{});
  // post also runs timers and publishes the status, so an equal count shows that not even a status
  // went out.
  EXPECT_EQ(events.size(), before);
  EXPECT_TRUE(logs.empty());
  EXPECT_EQ(engine->phase(), Phase::Idle);
}

TEST_F(EngineTest, SetNameTrimsCutsAndIgnoresBlankNames) {
  struct Case {
    std::string given;
    std::string kept;
  };
  const std::string fifty_cyrillic = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xD0\x96";  // Ж, two bytes each
    return s;
  }();
  // The limit counts characters, not bytes: 50 letters of two bytes are 100 bytes, and the 40 that
  // are kept are 80. A cut at 40 bytes would leave 20 letters.
  const std::string forty_cyrillic = fifty_cyrillic.substr(0, 80);
  // The cases run in order on one engine, so the blank name in the second has to leave the first
  // one's "Desk PC" in place. The last shows that trimming comes before the cut: 39 letters, a
  // space and "b" make 41 characters, and cutting to 40 leaves the space at the end.
  const Case cases[] = {
      {"  Desk PC \t", "Desk PC"},
      {" \n\t ", "Desk PC"},
      {fifty_cyrillic, forty_cyrillic},
      {std::string(39, 'a') + " b", std::string(39, 'a') + " "},
  };
  for (const auto& c : cases) {
    command(command::SetName{c.given});
    EXPECT_EQ(engine->pc_name(), c.kept) << c.given;
  }
}

TEST_F(EngineTest, SetFastLogsOnlyChangesAndTurningOnClearsTheBackoff) {
  // The fixture starts the engine with fast on, so this first command changes nothing and has to
  // stay silent.
  command(command::SetFast{true});
  EXPECT_TRUE(logs.empty());
  EXPECT_TRUE(events_of<event::FastBackoff>().empty());
  command(command::SetFast{false});
  EXPECT_EQ(count_logs("FAST: turned off in Settings"), 1);
  EXPECT_TRUE(events_of<event::FastBackoff>().empty());
  command(command::SetFast{true});
  EXPECT_EQ(count_logs("FAST: turned on in Settings"), 1);
  // Turning fast on reports a backoff of zero failures and no skip time, so that a stored one can
  // be overwritten. Turning it off above reported none.
  ASSERT_EQ(events_of<event::FastBackoff>().size(), 1u);
  EXPECT_EQ(events_of<event::FastBackoff>()[0].skip_until, 0u);
  EXPECT_EQ(events_of<event::FastBackoff>()[0].failures, 0u);
}

TEST_F(EngineTest, SendTextOfWhiteSpaceQueuesNothing) {
  command(command::SendText{" \t\n "});
  ASSERT_EQ(events_of<event::Notify>().size(), 1u);
  EXPECT_EQ(events_of<event::Notify>()[0].title, t("core_nothing_to_send"));
  // The notification alone isn't enough: a blank text must not be left in the queue for the next
  // session either.
  EXPECT_EQ(engine->snapshot(clock.now()).queued_texts, 0u);

  command(command::SendText{"  hello  "});
  EXPECT_EQ(engine->snapshot(clock.now()).queued_texts, 1u);
  EXPECT_EQ(events_of<event::Notify>().back().title, t("core_queued_text"));
}

TEST_F(EngineTest, ShowCodeListensOnTheFirstTypedCodePortAndShowsTheCodeOnceHosted) {
  command(command::ShowCode{});
  EXPECT_EQ(engine->phase(), Phase::ShowingCode);
  EXPECT_EQ(engine->listening_port(), 47575);
  ASSERT_EQ(requests->hosting.size(), 1u);
  EXPECT_EQ(requests->listeners.size(), 1u);
  auto status = engine->snapshot(clock.now());
  EXPECT_EQ(status.status_line, t("core_status_making_network"));
  EXPECT_FALSE(status.code_link);

  post(EngineMessage{result::Hosted{engine->session(), true, 0xC0A80102, {}}});
  status = engine->snapshot(clock.now());
  EXPECT_EQ(status.status_line, t("core_status_waiting_scan"));
  ASSERT_TRUE(status.code_link && status.typed_code);
  EXPECT_EQ(status.typed_code->size(), 9u);
  const qr::CodeInfo code = shown_code();
  EXPECT_EQ(code.port, 47575);
  EXPECT_EQ(code.network_name, requests->hosting[0].network_name);
  EXPECT_EQ(code.name, "Test PC");
  EXPECT_FALSE(code.phone_address);  // only the console edition announces its address
  EXPECT_EQ(count_logs("QR network up (this PC is 192.168.1.2); code shown, waiting for a phone"), 1);
  // The typed code derives the same network.
  const auto derived = qr::derive_network(qr::normalise_typed_code(*status.typed_code));
  EXPECT_EQ(derived.code_secret, code.code_secret);
}

TEST_F(EngineTest, AllTypedCodePortsTakenStillShowsACodeWithoutTypedCode) {
  net.taken = {47575, 38575, 29575, 18575};
  show_code_and_host();
  EXPECT_EQ(engine->phase(), Phase::ShowingCode);
  EXPECT_NE(engine->listening_port(), 0);
  // The four typed-code ports are tried in their fixed order, then 0 asks the system for any free
  // port. A link can name that port, but the side using a typed code tries just those four, so no
  // typed code is offered.
  EXPECT_EQ(net.listen_calls, (std::vector<std::uint16_t>{47575, 38575, 29575, 18575, 0}));
  ASSERT_EQ(count_logs("QR: port(s) for typed codes not available here: port 47575: Address already in use, "
                       "port 38575: Address already in use, port 29575: Address already in use, "
                       "port 18575: Address already in use"),
            1);
  const auto status = engine->snapshot(clock.now());
  EXPECT_TRUE(status.code_link);
  EXPECT_FALSE(status.typed_code);
}

TEST_F(EngineTest, AFixedPortIsTriedBeforeAnyPort) {
  net.taken = {47575, 38575, 29575, 18575};
  platform->set_fixed_port(40000);
  show_code_and_host();
  // The fixed port was free, so the last call is 40000 and the fallback to port 0 isn't reached.
  EXPECT_EQ(net.listen_calls.back(), 40000);
  EXPECT_EQ(engine->listening_port(), 40000);
  EXPECT_EQ(shown_code().port, 40000);
}

TEST_F(EngineTest, NoPortAtAllIsAProblem) {
  // With 0 in the set even the request for any free port fails, which leaves nothing to listen on.
  net.taken = {47575, 38575, 29575, 18575, 0};
  command(command::ShowCode{});
  ASSERT_EQ(events_of<event::Problem>().size(), 1u);
  EXPECT_EQ(events_of<event::Problem>()[0].text,
            i18n::filled_text_for("core_problem_listen", {{"e", "Address already in use"}}));
  EXPECT_EQ(engine->phase(), Phase::Idle);
}

TEST_F(EngineTest, HostingFailuresBecomeProblems) {
  struct Case {
    std::string error;
    std::string shown;
  };
  // A plain error is put into the translated sentence about hosting. One that starts with "!" is a
  // finished sentence for the user, shown without the mark and without the frame. The log keeps
  // the error as it came, mark included.
  const Case cases[] = {
      {"the adapter is off", i18n::filled_text_for("core_problem_host", {{"e", "the adapter is off"}})},
      {"!Turn Wi-Fi on first.", "Turn Wi-Fi on first."},
  };
  for (const auto& c : cases) {
    // Events are cleared in each round because the count below has to cover this round's failure
    // alone.
    events.clear();
    command(command::ShowCode{});
    post(EngineMessage{result::Hosted{engine->session(), false, std::nullopt, c.error}});
    ASSERT_EQ(events_of<event::Problem>().size(), 1u);
    EXPECT_EQ(events_of<event::Problem>()[0].text, c.shown);
    EXPECT_EQ(engine->phase(), Phase::Idle);
    EXPECT_EQ(count_logs("QR: couldn't make the network: " + c.error), 1);
  }
}

TEST_F(EngineTest, AHostedResultAfterCancelTakesTheNetworkDownAndChangesNothingElse) {
  command(command::ShowCode{});
  const SessionNumber shown = engine->session();
  command(command::CancelConnecting{});
  EXPECT_EQ(count_logs("Canceled before connecting"), 1);
  EXPECT_EQ(requests->take_downs, 1);
  EXPECT_TRUE(requests->listeners[0].stop->is_set());
  const auto before = events.size();
  post(EngineMessage{result::Hosted{shown, true, std::nullopt, {}}});
  EXPECT_EQ(requests->take_downs, 2);
  EXPECT_EQ(events.size(), before);
  EXPECT_EQ(engine->phase(), Phase::Idle);
}

TEST_F(EngineTest, FirewallHintComesOnceEightSecondsAfterADeviceJoined) {
  show_code_and_host();
  platform->set_last_device_joined(clock.now());
  // The limit has to be passed, not just reached: at exactly 8 s there is no hint yet, at 9 s
  // there is one.
  advance(seconds(8));
  EXPECT_EQ(count_logs("firewall"), 0);
  advance(seconds(1));
  EXPECT_EQ(count_logs("A device joined this PC's Wi-Fi network 9s ago, but nothing reached Quillimar (port 47575): "
                       "a firewall on this PC is probably blocking it"),
            1);
  auto status = engine->snapshot(clock.now());
  EXPECT_EQ(status.status_line, t("core_status_nothing_arrived"));
  EXPECT_TRUE(status.firewall_hint);
  // Another 30 s with the same device joined must not log the hint again.
  advance(seconds(30));
  EXPECT_EQ(count_logs("firewall"), 1);
}

TEST_F(EngineTest, NoFirewallHintOnceAConnectionArrived) {
  show_code_and_host();
  platform->set_last_device_joined(clock.now());
  SocketPair pair = loopback_pair();
  // A connection that reached the engine proves that nothing blocks the port, even though its
  // check hasn't finished. The 9 s below would otherwise bring the hint, and they stay under the
  // check's own limit of 10 s.
  post(EngineMessage{result::Incoming{engine->session(), std::move(pair.engine_side)}});
  advance(seconds(9));
  EXPECT_EQ(count_logs("firewall"), 0);
}

TEST_F(EngineTest, UseCodeWithTextThatIsNoCodeChangesNothing) {
  // The truncated link holds more than eight typed-code letters.
  for (const char* text : {"hello there", "https://quillimar.example/qr#", "https://other.example/ACDE-FH34"}) {
    SCOPED_TRACE(text);
    events.clear();
    logs.clear();
    command(command::UseCode{text});
    EXPECT_EQ(count_logs("QR: that isn't a Quillimar code"), 1);
    ASSERT_EQ(events_of<event::Problem>().size(), 1u);
    EXPECT_EQ(events_of<event::Problem>()[0].text, t("core_not_a_code"));
    EXPECT_EQ(engine->phase(), Phase::Idle);
    EXPECT_TRUE(requests->joins.empty());
  }
}

TEST_F(EngineTest, UseCodeJoinsThenConnectsToThePhonesAddress) {
  command(command::UseCode{phone_link()});
  EXPECT_EQ(engine->phase(), Phase::Joining);
  EXPECT_EQ(count_logs("QR: scanned \"My phone\"; joining \"DIRECT-ab-Phone\""), 1);
  EXPECT_EQ(engine->snapshot(clock.now()).status_line,
            i18n::filled_text_for("core_status_joining", {{"name", "My phone"}}));
  ASSERT_EQ(requests->joins.size(), 1u);
  post(EngineMessage{result::Joined{engine->session(), 0xC0A83101, {}}});
  EXPECT_EQ(count_logs("QR: joined the network; My phone is at 192.168.49.1"), 1);
  ASSERT_EQ(requests->connects.size(), 1u);
  EXPECT_EQ(requests->connects[0].host, "192.168.49.1");
  EXPECT_EQ(requests->connects[0].port, 5000);
  // The link names its port, so the worker is told to stay on it and not to cycle through the
  // typed-code ports.
  EXPECT_FALSE(requests->connects[0].typed);

  // A Connected result with an empty socket is a failure. The log gets the technical reason, the
  // user gets a sentence with the phone's name, and the joined network is left.
  post(EngineMessage{result::Connected{engine->session(), {}, "port 5000: Connection refused"}});
  EXPECT_EQ(count_logs("QR: couldn't connect: port 5000: Connection refused"), 1);
  ASSERT_EQ(events_of<event::Problem>().size(), 1u);
  EXPECT_EQ(events_of<event::Problem>()[0].text,
            i18n::filled_text_for("core_problem_reach", {{"name", "My phone"}}));
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(requests->leaves, 1);
}

TEST_F(EngineTest, ATypedCodeCyclesThroughTheTypedCodePorts) {
  command(command::UseCode{"acde-fhjk"});
  EXPECT_EQ(count_logs("QR: a typed code"), 1);
  post(EngineMessage{result::Joined{engine->session(), 0xC0A83101, {}}});
  ASSERT_EQ(requests->connects.size(), 1u);
  // A typed code has no room for a port, so the search starts at the first of the four, with typed
  // set to let the worker go on to the others.
  EXPECT_EQ(requests->connects[0].port, 47575);
  EXPECT_TRUE(requests->connects[0].typed);
}

TEST_F(EngineTest, ATypedCodeTurnedAwayByAnotherProgramTriesTheNextPortsThenGivesUp) {
  command(command::UseCode{"acde-fhjk"});
  post(EngineMessage{result::Joined{engine->session(), 0x7F000001, {}}});
  // Another program's listener on each port closes the link before the check.
  const std::uint16_t ports[] = {47575, 38575, 29575, 18575};
  for (std::size_t i = 0; i < 4; ++i) {
    SocketPair pair = loopback_pair();
    // The port in the result tells the engine which listener answered, and so which port comes
    // next.
    post(EngineMessage{result::Connected{engine->session(), std::move(pair.engine_side), {}, ports[i]}});
    pair.peer_side.close();
    // Request 1 came from the join, so after round i there should be i + 2 of them. The wait also
    // ends on a problem, so that the last round, which asks for nothing more, doesn't run into the
    // time limit.
    ASSERT_TRUE(pump_until([&] { return requests->connects.size() == i + 2 || !events_of<event::Problem>().empty(); }));
    // The fourth port was the last one, so there is no next request to look at.
    if (i == 3) break;
    EXPECT_EQ(requests->connects.back().host, "127.0.0.1");
    EXPECT_EQ(requests->connects.back().port, ports[i + 1]);
    EXPECT_TRUE(requests->connects.back().typed);
    EXPECT_EQ(count_logs("QR: the program on port " + std::to_string(ports[i]) +
                         " turned the code away; trying port " + std::to_string(ports[i + 1])),
              1);
    EXPECT_TRUE(events_of<event::Problem>().empty());
  }
  // Still four requests, one for each port: the last refusal ends the attempt and doesn't start
  // over.
  EXPECT_EQ(requests->connects.size(), 4u);
  ASSERT_EQ(events_of<event::Problem>().size(), 1u);
  EXPECT_EQ(engine->phase(), Phase::Idle);
}

TEST_F(EngineTest, ATypedCodeMeetingTheSameListenerTwiceGivesUp) {
  command(command::UseCode{"acde-fhjk"});
  post(EngineMessage{result::Joined{engine->session(), 0x7F000001, {}}});
  for (int round = 0; round < 2; ++round) {
    SocketPair pair = loopback_pair();
    // The next ports refused; the cycle came round to the first port again.
    post(EngineMessage{result::Connected{engine->session(), std::move(pair.engine_side), {}, 47575}});
    pair.peer_side.close();
    // Round 0 leads to a second request. A third one in round 1 would mean that the engine goes on
    // after meeting a port that has already turned the code away, and could go round without end.
    const std::size_t asked = round == 0 ? 2 : 3;
    ASSERT_TRUE(pump_until([&] { return requests->connects.size() == asked || !events_of<event::Problem>().empty(); }));
  }
  EXPECT_EQ(requests->connects.size(), 2u);
  EXPECT_EQ(events_of<event::Problem>().size(), 1u);
}

TEST_F(EngineTest, APortTheJoinFoundIsTheOnlyOneTried) {
  command(command::UseCode{"acde-fhjk"});
  result::Joined joined{engine->session(), 0x0A000002, {}};
  // When the join has found the port itself, the engine connects to that one without cycling,
  // although the code was typed.
  joined.port = 29575;
  post(EngineMessage{std::move(joined)});
  EXPECT_EQ(count_logs("is at 10.0.0.2 port 29575"), 1);
  ASSERT_EQ(requests->connects.size(), 1u);
  EXPECT_EQ(requests->connects[0].port, 29575);
  EXPECT_FALSE(requests->connects[0].typed);
}

TEST_F(EngineTest, JoinFailuresBecomeProblems) {
  command(command::UseCode{phone_link()});
  // A Joined result without an address is a failure, and its error text goes into both the log and
  // the problem.
  post(EngineMessage{result::Joined{engine->session(), std::nullopt, "the network wasn't found"}});
  EXPECT_EQ(count_logs("QR: couldn't join: the network wasn't found"), 1);
  ASSERT_EQ(events_of<event::Problem>().size(), 1u);
  EXPECT_EQ(events_of<event::Problem>()[0].text,
            i18n::filled_text_for("core_problem_join", {{"name", "My phone"}, {"e", "the network wasn't found"}}));
}

TEST_F(EngineTest, UseCodeWhileShowingEndsTheHostingSession) {
  show_code_and_host();
  const SessionNumber shown = engine->session();
  command(command::UseCode{phone_link()});
  EXPECT_EQ(requests->take_downs, 1);
  EXPECT_EQ(requests->leaves, 0);
  EXPECT_TRUE(requests->listeners[0].stop->is_set());
  EXPECT_EQ(engine->phase(), Phase::Joining);
  EXPECT_NE(engine->session(), shown);
  EXPECT_FALSE(engine->snapshot(clock.now()).code_link);
  // A connection for the ended code is closed at once.
  SocketPair pair = loopback_pair();
  post(EngineMessage{result::Incoming{shown, std::move(pair.engine_side)}});
  EXPECT_EQ(count_logs("QR: link"), 0);
}

TEST_F(EngineTest, AJoinThatFinishesAfterCancelIsUndone) {
  command(command::UseCode{phone_link()});
  const SessionNumber joining = engine->session();
  command(command::CancelConnecting{});
  EXPECT_EQ(count_logs("Canceled before connecting"), 1);
  EXPECT_EQ(requests->leaves, 1);
  EXPECT_TRUE(events_of<event::Notify>().empty());
  // The join worker can still succeed after cancelling. The PC would then sit on the phone's
  // network, so the late result makes the engine leave a second time, and no connection is tried.
  post(EngineMessage{result::Joined{joining, 0xC0A83101, {}}});
  EXPECT_EQ(count_logs("QR: a join that was given up on finished after all; leaving that network"), 1);
  EXPECT_EQ(requests->leaves, 2);
  EXPECT_TRUE(requests->connects.empty());
  EXPECT_EQ(engine->phase(), Phase::Idle);
}

TEST_F(EngineTest, AJoinIsGivenUpAfterTheJoinTimeLimit) {
  command(command::UseCode{phone_link()});
  // At exactly 75 s the join may still finish; one millisecond more is too late.
  advance(seconds(75));
  EXPECT_TRUE(events_of<event::Problem>().empty());
  advance(milliseconds(1));
  EXPECT_EQ(count_logs("QR: joining the phone's network didn't finish in 75 s; gave up on it"), 1);
  ASSERT_EQ(events_of<event::Problem>().size(), 1u);
  EXPECT_EQ(events_of<event::Problem>()[0].text,
            i18n::filled_text_for("core_problem_join",
                                  {{"name", "My phone"}, {"e", i18n::text_for("win_phone_network_not_found")}}));
  EXPECT_EQ(engine->phase(), Phase::Idle);
  // Giving up moved the session number on, so one less is the number of the join that was given
  // up.
  post(EngineMessage{result::Joined{engine->session() - 1, 0xC0A83101, {}}});
  EXPECT_EQ(count_logs("QR: a join that was given up on finished after all"), 1);
  EXPECT_TRUE(requests->connects.empty());
}

TEST_F(EngineTest, TheJoinTimeLimitComesFromThePlatform) {
  platform->set_join_time_limit(20);
  // The limit set on the platform replaces the 75 s of the test above, both for the timer and in
  // the log text.
  command(command::UseCode{phone_link()});
  advance(seconds(21));
  EXPECT_EQ(count_logs("didn't finish in 20 s"), 1);
}

TEST_F(EngineTest, ACheckThatDoesNotFinishInTenSecondsClosesTheLink) {
  command(command::UseCode{phone_link()});
  post(EngineMessage{result::Joined{engine->session(), 0x7F000001, {}}});
  // The peer's end stays open and silent, so the time limit is the one thing that can close this
  // link.
  SocketPair pair = loopback_pair();
  post(EngineMessage{result::Connected{engine->session(), std::move(pair.engine_side), {}}});
  EXPECT_EQ(count_logs("QR: link 1 open ("), 1);
  EXPECT_EQ(engine->snapshot(clock.now()).status_line, t("core_status_checking"));
  // The check has 10 s and, as with the join, has to go past them. The side that used the code
  // then gives up and returns to idle.
  advance(seconds(10));
  EXPECT_EQ(count_logs("in time"), 0);
  advance(milliseconds(1));
  EXPECT_EQ(count_logs("QR: the other side didn't finish the check in time"), 1);
  EXPECT_EQ(count_logs("QR: link closed before the check finished (check timed out)"), 1);
  ASSERT_EQ(events_of<event::Problem>().size(), 1u);
  EXPECT_EQ(events_of<event::Problem>()[0].text,
            i18n::filled_text_for("core_problem_closed_before_ready",
                                  {{"name", "My phone"}, {"reason", "check timed out"}}));
  EXPECT_EQ(engine->phase(), Phase::Idle);
}

TEST_F(EngineTest, ACheckTimeoutWhileShowingKeepsTheCodeShown) {
  show_code_and_host();
  SocketPair pair = loopback_pair();
  post(EngineMessage{result::Incoming{engine->session(), std::move(pair.engine_side)}});
  advance(seconds(11));
  EXPECT_EQ(count_logs("QR: link closed before the check finished (check timed out)"), 1);
  // The side showing the code loses just this link. The network and the code stay, so the right
  // device can still scan, and the user isn't shown a problem for a stranger's connection.
  EXPECT_EQ(engine->phase(), Phase::ShowingCode);
  EXPECT_EQ(engine->snapshot(clock.now()).status_line, t("core_status_waiting_scan"));
  EXPECT_TRUE(events_of<event::Problem>().empty());
}

TEST_F(EngineTest, ChecksRunSideBySideAndWhenAllAreTakenTheOldestSilentOneMakesRoom) {
  show_code_and_host();
  std::vector<std::unique_ptr<testing::RawEnd>> ends;
  auto connect_one = [&] {
    SocketPair pair = loopback_pair();
    post(EngineMessage{result::Incoming{engine->session(), std::move(pair.engine_side)}});
    ends.push_back(std::make_unique<testing::RawEnd>(std::move(pair.peer_side)));
    // The limits make a read fail after 5 s when the engine sends nothing, where the test would
    // otherwise hang.
    ends.back()->socket().set_time_limits(seconds(5), seconds(5));
  };
  // Every connection gets the check's opening at once, none waits for another.
  for (std::size_t i = 0; i < max_pending_checks; ++i) connect_one();
  Bytes payload;
  for (auto& end : ends) {
    end->read_frame(payload);
    EXPECT_EQ(as_text(payload).substr(0, 7), "QRNONCE");
  }
  // The first one spoke out of turn and is gone; the second has been silent longest.
  post(EngineMessage{link::LinkMessage{1, link::MessageIn{"HELLO", false}}});
  EXPECT_EQ(count_logs("QR: link closed before the check finished (unexpected message before the check)"), 1);
  // This connection takes the freed place, so nothing has to be pushed out. The next one finds all
  // places taken, and link 2, the oldest still silent, has to go.
  connect_one();
  EXPECT_EQ(count_logs("every check was taken"), 0);
  connect_one();
  EXPECT_EQ(count_logs("every check was taken"), 1);
  std::uint8_t byte = 0;
  // ends[0] was closed for its early message and ends[1] to make room. The newest connection, read
  // below, gets its opening like the others.
  EXPECT_EQ(ends[0]->socket().receive({&byte, 1}).status, os::IoStatus::ended);
  EXPECT_EQ(ends[1]->socket().receive({&byte, 1}).status, os::IoStatus::ended);
  ends.back()->read_frame(payload);
  EXPECT_EQ(as_text(payload).substr(0, 7), "QRNONCE");
  EXPECT_EQ(engine->phase(), Phase::ShowingCode);
}

TEST_F(EngineTest, AFloodBeforeTheCheckClosesTheLinkAtItsFirstRecordAndIsLoggedOnce) {
  show_code_and_host();
  SocketPair pair = loopback_pair();
  post(EngineMessage{result::Incoming{engine->session(), std::move(pair.engine_side)}});
  testing::RawEnd stranger(std::move(pair.peer_side));
  // The literal is split because a hex escape takes in as many hex digits as follow it, and a to f
  // are hex digits. In one piece, "\x1Fabcdef" would be read as a single, far too large character.
  for (int i = 0; i < 20'000; ++i) stranger.out().message("GO\x1F" "abcdef");
  stranger.out().flush();
  // The whole flood is written before the engine takes its next turn. One log line for 20,000
  // messages shows that the rest are dropped once the first has closed the link.
  ASSERT_TRUE(pump_until([&] { return count_logs("QR: link closed before the check finished") > 0; }));
  EXPECT_EQ(count_logs("QR: unexpected message before the check: GO"), 1);
  EXPECT_EQ(count_logs("QR: link closed before the check finished (unexpected message before the check)"), 1);
  EXPECT_EQ(engine->phase(), Phase::ShowingCode);
}

// Pairs the engine, showing its code, with a scripted phone that scans it.
class ConnectedEngineTest : public EngineTest {
 protected:
  // Runs the real check between engine and phone and stores the phone's result. It doesn't assert
  // that they connected, because a test may pass another secret to make the check fail; callers
  // look at the phase or the result themselves.
  void connect_phone(const std::string& secret_override = {}) {
    show_code_and_host();
    SocketPair pair = loopback_pair();
    testing::ScriptedPeer::Options options;
    options.role = link::Role::scanning;
    options.code_secret = secret_override.empty() ? shown_code().code_secret : secret_override;
    // The spaces are deliberate: the engine has to trim the name, and the tests expect "Pixel".
    options.name = "  Pixel  ";
    options.incoming = folder.path() / "phone";
    phone = std::make_unique<testing::ScriptedPeer>(std::move(pair.peer_side), options);
    post(EngineMessage{result::Incoming{engine->session(), std::move(pair.engine_side)}});
    // The phone's half blocks while it waits for answers, and the engine answers only when this
    // thread gives it turns. Run here, it would wait for itself.
    auto check = std::async(std::launch::async, [this] { return phone->run_check(); });
    // Both halves have to be done: the phone's check has returned, and the engine has either
    // connected or closed the link.
    pump_until([&] {
      return check.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
             (engine->phase() == Phase::Connected || count_logs("QR: link closed before") > 0);
    });
    check_result = check.get();
  }
  // The next message from the engine with this keyword.
  std::optional<std::string> phone_receives(std::string_view keyword) {
    auto got = phone->wait_for<link::MessageIn>(
        [&](const link::MessageIn& m) { return link::split_message(m.text).head.front() == keyword; });
    return got ? std::optional<std::string>(got->text) : std::nullopt;
  }

  // Members of this class are destroyed before those of the fixture it extends, so the phone goes
  // while the engine and the folder still exist.
  std::unique_ptr<testing::ScriptedPeer> phone;
  link::CheckResult check_result;
};

TEST_F(ConnectedEngineTest, CheckPassedSendsTheSessionKeyAndHelloAndNotifies) {
  connect_phone();
  ASSERT_EQ(check_result.kind, link::CheckResult::Kind::passed);
  EXPECT_EQ(check_result.peer_name, "Test PC");
  ASSERT_EQ(engine->phase(), Phase::Connected);
  EXPECT_EQ(count_logs("QR CONNECTED to \"Pixel\" (encrypted: one-time P-256 keys, AES-256-GCM)"), 1);
  const auto notify = events_of<event::Notify>();
  ASSERT_EQ(notify.size(), 1u);
  EXPECT_EQ(notify[0].title, i18n::filled_text_for("core_connected_title", {{"name", "Pixel"}}));
  EXPECT_EQ(notify[0].body, t("core_connected_body"));
  EXPECT_TRUE(phone_receives("QRSESSION"));
  auto hello = phone_receives("HELLO");
  ASSERT_TRUE(hello);
  auto message = link::read_message(*hello);
  ASSERT_TRUE(message);
  // The fields are version, protocol number, a description of the device and the role, followed by
  // one more value. The log line for a received HELLO prints the first four with the role before
  // the description.
  EXPECT_EQ(message->fields, (std::vector<std::string>{"1.0", "12", "pc=\"Test maker Test model\" test=1 app=1.0",
                                                       "PAIR", "123456789"}));
  EXPECT_TRUE(phone_receives("FAST"));
  const auto status = engine->snapshot(clock.now());
  EXPECT_EQ(status.peer_name, "Pixel");
  // The code has done its work once a device is connected, so the status no longer shows it.
  EXPECT_FALSE(status.code_link);
}

TEST_F(ConnectedEngineTest, FastIsNotOfferedWhenTurnedOffOrAfterARecentFailure) {
  struct Case {
    bool fast;
    std::uint64_t skip_for;
    std::string reason;
  };
  // The remaining time is rounded up: 61 s is more than one minute and reads as 2 min, and 7201 s
  // is one second over two hours and reads as 3 h.
  const Case cases[] = {
      {false, 0, "turned off in Settings"},
      {true, 61, "a switch failed on this PC not long ago; trying again in 2 min"},
      {true, 7'201, "a switch failed on this PC not long ago; trying again in 3 h"},
  };
  for (const auto& c : cases) {
    phone.reset();
    logs.clear();
    // The skip time is in Unix seconds of the manual clock. That clock stands still while the
    // phone connects, so exactly skip_for seconds remain when the engine decides.
    start(c.fast, clock.unix_seconds() + c.skip_for);
    connect_phone();
    ASSERT_EQ(engine->phase(), Phase::Connected);
    EXPECT_EQ(count_logs("FAST: not offering to switch to the phone's 5 GHz network (" + c.reason + ")"), 1)
        << c.reason;
  }
}

TEST_F(ConnectedEngineTest, AWrongCodeDeviceLeavesTheCodeShown) {
  // This secret has the usual form but isn't the one in the shown code, so the check itself has to
  // tell them apart.
  connect_phone("ffeeddccbbaa99887766554433221100");
  EXPECT_EQ(check_result.kind, link::CheckResult::Kind::close);
  EXPECT_EQ(count_logs("QR: a device used the wrong code; turned it away"), 1);
  // As with a check that times out, the code stays up for the right device and the user sees no
  // problem.
  EXPECT_EQ(engine->phase(), Phase::ShowingCode);
  const auto status = engine->snapshot(clock.now());
  EXPECT_TRUE(status.code_link);
  EXPECT_EQ(status.status_line, t("core_status_waiting_scan"));
  EXPECT_TRUE(events_of<event::Problem>().empty());
}

TEST_F(ConnectedEngineTest, ThePhonesHelloIsLoggedAndAnOtherProtocolNotified) {
  connect_phone();
  ASSERT_EQ(engine->phase(), Phase::Connected);
  // Version 0.9 with protocol 11 meets this side's 1.0 with protocol 12. The session goes on, and
  // the user is told once.
  phone->link().send_message(link::make_message(link::Keyword::HELLO, {"0.9", "11", "Phone maker", "PAIR", "5"}));
  ASSERT_TRUE(pump_until([&] { return count_logs("\"Pixel\": Quillimar 0.9, protocol 11, role PAIR, Phone maker") > 0; }));
  const auto notify = events_of<event::Notify>();
  // The first notification is the one about the connection; the second comes from the differing
  // protocol.
  ASSERT_EQ(notify.size(), 2u);
  EXPECT_EQ(notify[1].title, i18n::filled_text_for("core_version_mismatch", {{"name", "Pixel"}, {"version", "0.9"}}));
  EXPECT_TRUE(notify[1].body.empty());
}

TEST_F(ConnectedEngineTest, QuitWhileConnectedWaitsForTheGoodbye) {
  connect_phone();
  ASSERT_EQ(engine->phase(), Phase::Connected);
  command(command::Quit{});
  EXPECT_EQ(count_logs("User disconnected; saying goodbye"), 1);
  EXPECT_TRUE(phone_receives("BYE"));
  // The phone never answers: the goodbye deadline ends the session.
  advance(seconds(6));
  EXPECT_TRUE(events_of<event::Stopped>().empty());
  clock.advance(milliseconds(1));
  EXPECT_FALSE(engine->turn());
  EXPECT_EQ(events_of<event::Stopped>().size(), 1u);
  EXPECT_EQ(events_of<event::Notify>().back().title, t("core_you_disconnected"));
  EXPECT_EQ(count_logs("Session with \"Pixel\" ended"), 1);
  EXPECT_EQ(requests->take_downs, 1);
}

TEST_F(ConnectedEngineTest, ByeOkEndsTheSessionAtOnce) {
  connect_phone();
  ASSERT_EQ(engine->phase(), Phase::Connected);
  command(command::Disconnect{});
  ASSERT_TRUE(phone_receives("BYE"));
  // The manual clock doesn't move in this test, so the goodbye deadline can't be what ends the
  // session. It has to be this answer.
  phone->link().send_message(link::make_message(link::Keyword::BYEOK, {}));
  ASSERT_TRUE(pump_until([&] { return engine->phase() == Phase::Idle; }));
  EXPECT_EQ(events_of<event::Notify>().back().title, t("core_you_disconnected"));
}

TEST_F(ConnectedEngineTest, ThePhonesByeIsAnsweredAndEndsTheSession) {
  connect_phone();
  ASSERT_EQ(engine->phase(), Phase::Connected);
  phone->link().send_message(link::make_message(link::Keyword::BYE, {}));
  ASSERT_TRUE(pump_until([&] { return engine->phase() == Phase::Idle; }));
  // The engine is already idle here, so its answer has to go out before the link is closed. The
  // phone would otherwise be left waiting for its own goodbye.
  EXPECT_TRUE(phone_receives("BYEOK"));
  EXPECT_EQ(count_logs("\"Pixel\" is leaving"), 1);
  EXPECT_EQ(events_of<event::Notify>().back().title,
            i18n::filled_text_for("core_peer_disconnected", {{"name", "Pixel"}}));
}

TEST_F(ConnectedEngineTest, ThePhoneGetsItsByeOkWhenTheProgramStopsRightAfter) {
  connect_phone();
  ASSERT_EQ(engine->phase(), Phase::Connected);
  phone->link().send_message(link::make_message(link::Keyword::BYE, {}));
  ASSERT_TRUE(pump_until([&] { return engine->phase() == Phase::Idle; }));
  // A console program ends with its session: the engine goes at once.
  engine.reset();
  EXPECT_TRUE(phone_receives("BYEOK"));
}

}  // namespace
}  // namespace quillimar::engine
