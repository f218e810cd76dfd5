// Connecting on its own: from a code shown or used to a passed check, the problems it reports,
// its timers and what it tells a reconnect under way.
#include "core/engine/connecting.h"

#include <functional>
#include <future>

#include "core/engine/reconnecting.h"
#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "loopback_pair.h"
#include "session_fixture.h"
#include "support/scripted_peer.h"

namespace quillimar::engine {
namespace {

using std::chrono::seconds;

std::string t(std::string_view key) { return std::string(i18n::text_for(key)); }

class ConnectingTest : public SessionTest {
 protected:
  ~ConnectingTest() override {
    std::vector<std::shared_ptr<link::Link>> links = connecting.checked_links();
    if (passed) links.push_back(passed->link);
    for (auto& l : links) l->close_link("test over");
    for (auto& l : links) l->wait_until_stopped(seconds(5));
  }

  // As the engine enters ShowingCode: the listener binds, the network comes up.
  void show_code_and_host() {
    session.renumber();
    session.set_phase(Phase::ShowingCode);
    connecting.show_code();
    EXPECT_FALSE(connecting.on_listening(result::Listening{session.number(), 47575, {}, {}}).problem);
    EXPECT_FALSE(connecting.on_hosted(result::Hosted{session.number(), true, std::nullopt, {}}).problem);
  }
  // As the engine enters Joining with the code of the phone "My phone".
  void use_phones_code() {
    qr::CodeInfo info;
    info.network_name = "DIRECT-ab-Phone";
    info.passphrase = "passphrase1";
    info.code_secret = phone_secret;
    info.name = "My phone";
    info.port = 5000;
    session.renumber();
    session.set_phase(Phase::Joining);
    connecting.use_code(*qr::usable_code_from_text(qr::build_code_link(info)));
  }
  qr::CodeInfo shown_code() const {
    StatusSnapshot s;
    s.phase = session.phase();
    connecting.fill_status(s);
    auto code = qr::usable_code_from_text(s.code_link.value_or(""));
    return code ? code->info : qr::CodeInfo{};
  }
  // A phone on the other end of a loopback connection, playing `role`; the engine's end.
  os::Socket phone_on(link::Role role, const std::string& secret) {
    SocketPair pair = loopback_pair();
    testing::ScriptedPeer::Options options;
    options.role = role;
    options.code_secret = secret;
    options.name = "Pixel";
    options.incoming = folder.path() / "phone";
    phone = std::make_unique<testing::ScriptedPeer>(std::move(pair.peer_side), options);
    return std::move(pair.engine_side);
  }
  // Hands what the links under check report to connecting until it asks for something.
  ConnectStep next_link_step() {
    while (auto message = start.receiver.receive_for(seconds(10))) {
      auto* report = std::get_if<link::LinkMessage>(&message->value);
      if (report == nullptr) continue;
      std::optional<ConnectStep> step = connecting.on_link(*report);
      if (step && (step->passed || step->problem || step->retry_after)) return std::move(*step);
    }
    ADD_FAILURE() << "connecting asked for nothing";
    return {};
  }
  // Runs the phone's side of the check against connecting's; keeps the passed link.
  void run_check() {
    auto check = std::async(std::launch::async, [this] { return phone->run_check(); });
    ConnectStep step = next_link_step();
    EXPECT_EQ(check.get().kind, link::CheckResult::Kind::passed);
    EXPECT_FALSE(step.problem);
    passed = std::move(step.passed);
  }
  // Steps the clock straight to connecting's next deadline, or one tick short of it.
  ConnectStep to_deadline(bool one_tick_short = false) {
    const Deadline due = connecting.next_deadline();
    if (!due) {
      ADD_FAILURE() << "connecting waits on no deadline";
      return {};
    }
    clock.advance(*due - clock.now() - (one_tick_short ? Duration(1) : Duration(0)));
    return connecting.check_timers(clock.now());
  }

  const std::string phone_secret = std::string(64, 'a');
  Connecting connecting{session};
  std::unique_ptr<testing::ScriptedPeer> phone;
  std::optional<ConnectStep::Passed> passed;
};

TEST_F(ConnectingTest, ShowsItsCodeOnceTheNetworkIsUpAndHandsOnTheLinkWhoseCheckPassed) {
  session.renumber();
  session.set_phase(Phase::ShowingCode);
  connecting.show_code();
  EXPECT_EQ(session.status_line(), t("core_status_making_network"));
  ASSERT_EQ(requests->listeners.size(), 1u);
  EXPECT_FALSE(connecting.on_listening(result::Listening{session.number(), 47575, {}, {}}).problem);
  ASSERT_EQ(requests->hosting.size(), 1u);
  // Not shown before its network is up.
  EXPECT_EQ(shown_code().port, 0);
  EXPECT_FALSE(connecting.on_hosted(result::Hosted{session.number(), true, std::nullopt, {}}).problem);
  EXPECT_EQ(session.status_line(), t("core_status_waiting_scan"));
  const qr::CodeInfo shown = shown_code();
  EXPECT_EQ(shown.port, 47575);
  EXPECT_EQ(shown.network_name, requests->hosting[0].network_name);
  EXPECT_EQ(shown.name, "Test PC");

  EXPECT_FALSE(
      connecting.on_incoming(result::Incoming{session.number(), phone_on(link::Role::scanning, shown.code_secret)})
          .problem);
  EXPECT_TRUE(connecting.checks_pending());
  EXPECT_EQ(session.status_line(), t("core_status_checking"));
  run_check();
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->number, 1u);
  EXPECT_EQ(passed->peer_name, "Pixel");
  EXPECT_EQ(passed->role, link::Role::showing);
  EXPECT_FALSE(connecting.checks_pending());
}

TEST_F(ConnectingTest, JoinsTheCodesNetworkConnectsAndHandsOnTheLinkWhoseCheckPassed) {
  use_phones_code();
  EXPECT_EQ(session.status_line(), i18n::filled_text_for("core_status_joining", {{"name", "My phone"}}));
  ASSERT_EQ(requests->joins.size(), 1u);
  EXPECT_EQ(requests->joins[0].phone.network_name, "DIRECT-ab-Phone");
  const ConnectStep joined = connecting.on_joined(result::Joined{session.number(), 0x7F000001, {}});
  EXPECT_TRUE(joined.join_returned);
  EXPECT_FALSE(joined.problem);
  EXPECT_EQ(session.status_line(), i18n::filled_text_for("core_status_connecting", {{"name", "My phone"}}));
  ASSERT_EQ(requests->connects.size(), 1u);
  EXPECT_EQ(requests->connects[0].host, "127.0.0.1");
  EXPECT_EQ(requests->connects[0].port, 5000);

  const ConnectStep connected = connecting.on_connected(
      result::Connected{session.number(), phone_on(link::Role::showing, phone_secret), {}, 5000});
  EXPECT_TRUE(connected.connect_returned);
  EXPECT_FALSE(connected.problem);
  // Nothing else connects while a link is under check.
  EXPECT_FALSE(connecting.may_reconnect());
  EXPECT_EQ(phone->begin().kind, link::CheckResult::Kind::pending);
  run_check();
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->role, link::Role::scanning);
  EXPECT_EQ(passed->peer_name, "Pixel");
  EXPECT_TRUE(passed->peer.starts_with("127.0.0.1:"));
  connecting.check_passed();
  // The joining side is the one that gets a lost phone back.
  EXPECT_TRUE(connecting.may_reconnect());
}

TEST_F(ConnectingTest, AFailedStepReportsTheProblemTheSessionEndsWith) {
  const auto listen_then_host = [&](result::Hosted hosted) {
    EXPECT_FALSE(connecting.on_listening(result::Listening{session.number(), 47575, {}, {}}).problem);
    return connecting.on_hosted(std::move(hosted));
  };
  struct Case {
    const char* name;
    bool showing;
    std::function<ConnectStep()> fail;
    std::string problem;
  };
  const Case cases[] = {
      {"no port to listen on", true,
       [&] {
         return connecting.on_listening(result::Listening{session.number(), 0, {}, "address in use"});
       },
       i18n::filled_text_for("core_problem_listen", {{"e", "address in use"}})},
      {"no network made", true,
       [&] { return listen_then_host(result::Hosted{session.number(), false, std::nullopt, "no adapter"}); },
       i18n::filled_text_for("core_problem_host", {{"e", "no adapter"}})},
      {"the platform's own sentence", true,
       [&] { return listen_then_host(result::Hosted{session.number(), false, std::nullopt, "!Wi-Fi is off."}); },
       "Wi-Fi is off."},
      {"no join", false,
       [&] { return connecting.on_joined(result::Joined{session.number(), std::nullopt, "not found"}); },
       i18n::filled_text_for("core_problem_join", {{"name", "My phone"}, {"e", "not found"}})},
      {"no connection", false,
       [&] {
         EXPECT_FALSE(connecting.on_joined(result::Joined{session.number(), 0x7F000001, {}}).problem);
         return connecting.on_connected(result::Connected{session.number(), {}, "refused", 5000});
       },
       i18n::filled_text_for("core_problem_reach", {{"name", "My phone"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connecting.session_ended();
    if (c.showing) {
      session.renumber();
      session.set_phase(Phase::ShowingCode);
      connecting.show_code();
    } else {
      use_phones_code();
    }
    const ConnectStep step = c.fail();
    EXPECT_EQ(step.problem, c.problem);
    EXPECT_FALSE(step.passed);
    EXPECT_FALSE(step.retry_after);
    EXPECT_FALSE(step.rejoin);
  }
}

TEST_F(ConnectingTest, AJoinThatDoesNotFinishIsGivenUpAtThePlatformsLimit) {
  platform->set_join_time_limit(20);
  const Instant started = clock.now();
  use_phones_code();
  EXPECT_EQ(connecting.next_deadline(), once_past(started, seconds(20)));
  EXPECT_FALSE(to_deadline(true).problem);
  const std::string not_found = t("win_phone_network_not_found");
  EXPECT_EQ(to_deadline().problem,
            i18n::filled_text_for("core_problem_join", {{"name", "My phone"}, {"e", not_found}}));
  EXPECT_EQ(count_logs("QR: joining the phone's network didn't finish in 20 s; gave up on it"), 1);
}

TEST_F(ConnectingTest, ACheckNotFinishedInTimeClosesItsLinkAndTheCodeStaysShown) {
  show_code_and_host();
  const Instant opened = clock.now();
  SocketPair pair = loopback_pair();
  EXPECT_FALSE(connecting.on_incoming(result::Incoming{session.number(), std::move(pair.engine_side)}).problem);
  EXPECT_EQ(connecting.next_deadline(), once_past(opened, check_time_limit));
  EXPECT_FALSE(to_deadline(true).problem);
  EXPECT_TRUE(connecting.checks_pending());
  EXPECT_FALSE(to_deadline().problem);
  EXPECT_FALSE(connecting.checks_pending());
  EXPECT_EQ(count_logs("QR: link closed before the check finished (check timed out)"), 1);
  EXPECT_EQ(session.status_line(), t("core_status_waiting_scan"));
}

TEST_F(ConnectingTest, TheFirewallHintComesWhenADeviceJoinedAndNothingArrived) {
  show_code_and_host();
  const Instant joined = clock.now();
  platform->set_last_device_joined(joined);
  EXPECT_EQ(connecting.next_deadline(), once_past(joined, firewall_hint_after));
  (void)to_deadline(true);
  EXPECT_EQ(count_logs("firewall"), 0);
  (void)to_deadline();
  EXPECT_EQ(count_logs("a firewall on this PC is probably blocking it"), 1);
  EXPECT_EQ(session.status_line(), t("core_status_nothing_arrived"));
  StatusSnapshot s;
  connecting.fill_status(s);
  EXPECT_TRUE(s.firewall_hint);
  // Given once: nothing more waits on time.
  EXPECT_EQ(connecting.next_deadline(), std::nullopt);
}

TEST_F(ConnectingTest, WhileReconnectingHandsTheJoinAndConnectResultsOnInsteadOfAProblem) {
  struct Case {
    const char* name;
    std::function<ConnectStep()> result;
    bool join_returned;
    bool connect_returned;
    std::optional<Duration> retry_after;
    bool rejoin;
  };
  const Case cases[] = {
      {"a join failed",
       [&] { return connecting.on_joined(result::Joined{session.number(), std::nullopt, "not found"}); }, true, false,
       attempt_after_failed_join, false},
      {"a join of an earlier session",
       [&] { return connecting.on_joined(result::Joined{session.number() - 1, {}, {}}); }, false, false, std::nullopt,
       false},
      {"the join limit reached", [&] { return to_deadline(); }, false, false, attempt_after_failed_join, false},
      {"a connect failed",
       [&] {
         EXPECT_FALSE(connecting.on_joined(result::Joined{session.number(), 0x7F000001, {}}).retry_after);
         return connecting.on_connected(result::Connected{session.number(), {}, "refused", 5000});
       },
       false, true, std::nullopt, true},
      {"the link closed before its check",
       [&] {
         EXPECT_FALSE(connecting.on_joined(result::Joined{session.number(), 0x7F000001, {}}).retry_after);
         SocketPair pair = loopback_pair();
         EXPECT_TRUE(
             connecting.on_connected(result::Connected{session.number(), std::move(pair.engine_side), {}, 5000})
                 .connect_returned);
         pair.peer_side.close();
         return next_link_step();
       },
       false, false, attempt_after_early_close, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connecting.session_ended();
    use_phones_code();
    // As the engine does once the session link is lost and a timer asks for a rejoin.
    session.set_phase(Phase::Reconnecting);
    connecting.rejoin();
    const std::string status = session.status_line();
    const ConnectStep step = c.result();
    EXPECT_EQ(step.join_returned, c.join_returned);
    EXPECT_EQ(step.connect_returned, c.connect_returned);
    EXPECT_EQ(step.retry_after, c.retry_after);
    EXPECT_EQ(step.rejoin, c.rejoin);
    EXPECT_FALSE(step.problem);
    EXPECT_EQ(session.status_line(), status);
  }
}

}  // namespace
}  // namespace quillimar::engine
