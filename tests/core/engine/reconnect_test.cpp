#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/link/message.h"
#include "core/qr/code_link.h"
#include "engine_fixture.h"
#include "support/fake_link.h"
#include "support/files.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using link::Keyword;
using ::testing::ElementsAre;
using namespace std::chrono_literals;
using testing::write_file;

class ReconnectTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(sources);
  }
  // This PC showed the code and the phone came in on link 7.
  void connect_as_host() {
    show_code_and_host();
    phone = attach(7);
  }
  // This PC used the phone's code and reached it at 192.168.49.1:4000 on link 7.
  void connect_as_scanner() {
    use_phones_code();
    phone = attach(7, link::Role::scanning, "192.168.49.1:4000");
  }
  std::shared_ptr<testing::FakeLink> attach(std::uint32_t number, link::Role role = link::Role::showing,
                                            const std::string& peer = {}) {
    auto l = std::make_shared<testing::FakeLink>(number);
    engine->attach_checked_link(l, number, "Phone", role, peer);
    settle();
    return l;
  }
  void lose(std::uint32_t number = 7) { post(EngineMessage{link::LinkMessage{number, link::Closed{"gone"}}}); }
  void report(std::uint32_t number, link::LinkReport r) { post(EngineMessage{link::LinkMessage{number, std::move(r)}}); }
  std::vector<std::string> notify_titles() const {
    std::vector<std::string> out;
    for (const auto& n : events_of<event::Notify>()) out.push_back(n.title);
    return out;
  }
  // Two files queued and offered on link 7; the phone accepted and the first went out.
  std::string send_two_files_first_done() {
    write_file(sources / "a.txt", "aaaa");
    write_file(sources / "b.txt", "bbbbbbbb");
    command(command::SendPaths{{sources / "a.txt", sources / "b.txt"}});
    const std::string id(phone->last(Keyword::BATCH)->field(0));
    from(7, link::make_message(Keyword::GO, {id}));
    report(7, link::FileOut{phone->files[0].id, 4, 4, link::FileKind::Done});
    return id;
  }
  void phone_file(std::uint32_t number, std::int64_t id, std::uint32_t index, std::string content) {
    from(number, link::make_message(Keyword::FILE, {std::to_string(id), std::to_string(index),
                                                    std::to_string(content.size()), "text/plain", "",
                                                    "f" + std::to_string(index) + ".txt"}));
    const fs::path part = folder.path() / incoming_folder_name / link::part_file_name(number, id);
    write_file(part, content);
    report(number, link::FileIn{id, content.size(), content.size(), link::FileKind::Done, part});
  }

  fs::path sources = folder.path() / "sources";
  // The fake for link 7. It stays readable after a loss, so tests can check what was canceled or
  // sent on it; connecting again replaces it.
  std::shared_ptr<testing::FakeLink> phone;
};

struct ReturnCase {
  int seconds;
  bool resumes;
};

class ReturnAfter : public ReconnectTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnAfter, ResumesOnlyWithinTheGiveUpTime) {
  connect_as_host();
  lose();
  EXPECT_EQ(engine->phase(), Phase::Reconnecting);
  EXPECT_EQ(engine->snapshot(clock.now()).status_line, "Lost Phone, reconnecting…");
  EXPECT_EQ(count_logs("Lost \"Phone\"; reconnecting"), 1);
  // Moves in steps of at most 30 seconds so the engine gets to act during the wait, not just at
  // its end. For 599 that is 19 steps of 30 and one of 29; for 601 it is 20 steps of 30 and one of
  // 1.
  for (int s = 0; s < GetParam().seconds; s += 30) advance(std::chrono::seconds(std::min(30, GetParam().seconds - s)));
  if (GetParam().resumes) {
    attach(8);
    EXPECT_EQ(engine->phase(), Phase::Connected);
    EXPECT_EQ(count_logs("RECONNECTED after " + std::to_string(GetParam().seconds) + ".0s"), 1);
    EXPECT_EQ(notify_titles().back(), "Connected to Phone again");
  } else {
    EXPECT_EQ(engine->phase(), Phase::Idle);
    EXPECT_EQ(count_logs("Gave up reconnecting"), 1);
    EXPECT_EQ(notify_titles().back(), "Couldn't reconnect to Phone");
  }
  EXPECT_TRUE(requests->connects.empty()) << "the side that showed the code only waits";
}

// One second on either side of the 600-second limit.
INSTANTIATE_TEST_SUITE_P(Seconds, ReturnAfter, ::testing::Values(ReturnCase{599, true}, ReturnCase{601, false}));

// Each round moves the clock, sees whether the engine asked for a new attempt, notes its kind and
// makes it fail. What is checked is the order of attempts: three direct connects, a rejoin of the
// network, then direct again.
TEST_F(ReconnectTest, TheScanningSideConnectsThreeTimesThenRejoins) {
  connect_as_scanner();
  // Joins are counted from here, so one asked for by UseCode is not taken for a rejoin.
  const std::size_t joins_before = requests->joins.size();
  lose();
  advance(900ms);
  EXPECT_TRUE(requests->connects.empty()) << "the first attempt waits a second";
  std::vector<std::string> kinds;
  for (int attempt = 0; attempt < 5; ++attempt) {
    advance(5s);
    // More requests than noted kinds means a new attempt, and more joins than noted rejoins means
    // it is a join. With three directs noted and one join made, 3 + 1 > 3 and 1 > 0, so "rejoin"
    // is added.
    if (requests->connects.size() + requests->joins.size() - joins_before > kinds.size()) {
      if (requests->joins.size() - joins_before > static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), "rejoin"))) {
        kinds.push_back("rejoin");
        post(EngineMessage{result::Joined{engine->session(), std::nullopt, "not found"}});
      } else {
        kinds.push_back("direct");
        // A link that opens but closes before its check passes.
        SocketPair pair = loopback_pair();
        post(EngineMessage{result::Connected{engine->session(), std::move(pair.engine_side), {}}});
        // The socket did open, so it is the check's time limit that ends this attempt; the clock
        // goes one second past it.
        advance(check_time_limit + 1s);
      }
    }
  }
  EXPECT_THAT(kinds, ElementsAre("direct", "direct", "direct", "rejoin", "direct"));
  EXPECT_EQ(requests->connects.front().host, "192.168.49.1");
  EXPECT_EQ(requests->connects.front().port, 4000);
  EXPECT_TRUE(events_of<event::Problem>().empty()) << "no failure shows while reconnecting";
}

TEST_F(ReconnectTest, AFailedConnectGoesStraightOnWithARejoin) {
  connect_as_scanner();
  const std::size_t joins_before = requests->joins.size();
  lose();
  // Just past the one-second wait before the first attempt.
  advance(1100ms);
  ASSERT_EQ(requests->connects.size(), 1u);
  // An empty socket with an error text means the connection never opened. Unlike a link that opens
  // and then fails its check, this skips the remaining direct attempts, and the join is asked for
  // without the clock moving.
  post(EngineMessage{result::Connected{engine->session(), os::Socket{}, "refused"}});
  EXPECT_EQ(requests->joins.size(), joins_before + 1);
  EXPECT_EQ(engine->phase(), Phase::Reconnecting);
}

// The phone never sent GO, so nothing of the batch was begun and a refusal costs nothing: the file
// is offered anew under a fresh id, with no notice to the user.
TEST_F(ReconnectTest, AnUnansweredOfferGoesBackSilentlyWhenThePhoneHasNothing) {
  connect_as_host();
  write_file(sources / "a.txt", "aaaa");
  command(command::SendPaths{{sources / "a.txt"}});
  const std::string id(phone->last(Keyword::BATCH)->field(0));
  lose();
  auto back = attach(8);
  ASSERT_TRUE(back->last(Keyword::RESUME));
  EXPECT_THAT(back->last(Keyword::RESUME)->fields, ElementsAre(id));
  // Counted after the return, which raises a notice of its own.
  const std::size_t notices = events_of<event::Notify>().size();
  from(8, link::make_message(Keyword::RESUMENO, {id, "none"}));
  EXPECT_EQ(events_of<event::Notify>().size(), notices);
  ASSERT_TRUE(back->last(Keyword::BATCH)) << "offered again at once";
  EXPECT_NE(back->last(Keyword::BATCH)->field(0), id);
  EXPECT_FALSE(engine->snapshot(clock.now()).paused);
}

// With a.txt already sent, a refusal is a real break. The old batch is canceled, b.txt stays as
// the one queued file, and sending is paused instead of offering it again at once.
TEST_F(ReconnectTest, RefusedResumeOfABegunBatchKeepsTheRestQueued) {
  connect_as_host();
  const std::string id = send_two_files_first_done();
  lose();
  auto back = attach(8);
  from(8, link::make_message(Keyword::RESUMENO, {id, "none"}));
  EXPECT_THAT(back->last(Keyword::CANCEL)->fields, ElementsAre(id, "resume-refused"));
  const StatusSnapshot s = engine->snapshot(clock.now());
  EXPECT_EQ(s.queued_files, 1u);
  EXPECT_TRUE(s.paused);
  EXPECT_EQ(notify_titles().back(), "The transfer with Phone couldn't carry on");
}

// The first three values are the phone's answer as sent; file_index and sent_offset are where the
// engine must then start.
struct ResumeOkCase {
  std::string index, offset, texts_flag;
  std::size_t file_index;
  std::uint64_t sent_offset;
  bool texts_again;
};

class ResumeOk : public ReconnectTest, public ::testing::WithParamInterface<ResumeOkCase> {};

TEST_P(ResumeOk, CarriesOnWhereThePhoneSays) {
  connect_as_host();
  // This text is sent and finished in a batch of its own, so it must not turn up again when the
  // later batch resumes. It adds no file, so files[0] is still a.txt in the helper below.
  command(command::SendText{"hello"});
  from(7, link::make_message(Keyword::GO, {std::string(phone->last(Keyword::BATCH)->field(0))}));
  from(7, link::make_message(Keyword::DONE, {std::string(phone->last(Keyword::BATCH)->field(0)), "0", "0", "success"}));
  const std::string id = send_two_files_first_done();
  lose();
  auto back = attach(8);
  from(8, link::make_message(Keyword::RESUMEOK, {id, GetParam().index, GetParam().offset, GetParam().texts_flag}));
  ASSERT_EQ(back->files.size(), 1u);
  auto file = back->last(Keyword::FILE);
  EXPECT_EQ(file->field(1), std::to_string(GetParam().file_index));
  EXPECT_EQ(file->field(6), std::to_string(GetParam().sent_offset));
  EXPECT_EQ(back->files[0].offset, GetParam().sent_offset);
  EXPECT_EQ(back->sent(Keyword::DIR).size() + back->sent(Keyword::TEXT).size() > 0, false)
      << "the batch has no texts or folders to send again";
  EXPECT_EQ(engine->phase(), Phase::Connected);
}

// b.txt is index 1 and 8 bytes long. Offset 3 is used as given; index 0 sends a.txt again although
// it had gone out; offset 8 equals the whole length, so b.txt starts over from 0.
INSTANTIATE_TEST_SUITE_P(Answers, ResumeOk,
                         ::testing::Values(ResumeOkCase{"1", "3", "1", 1, 3, false},
                                           ResumeOkCase{"0", "0", "0", 0, 0, false},
                                           ResumeOkCase{"1", "8", "1", 1, 0, false}));

TEST_F(ReconnectTest, ResumeWithoutTheTextsFlagSendsTextsAgain) {
  // Text and file are queued before the phone connects, so they go out in the same batch.
  command(command::SendText{"note"});
  write_file(sources / "a.txt", "aaaa");
  command(command::SendPaths{{sources / "a.txt"}});
  connect_as_host();
  const std::string id(phone->last(Keyword::BATCH)->field(0));
  from(7, link::make_message(Keyword::GO, {id}));
  ASSERT_EQ(phone->sent(Keyword::TEXT).size(), 1u);
  lose();
  auto back = attach(8);
  // The last field is "0", so the text goes out a second time, on link 8, ahead of any question
  // about the file's offset.
  from(8, link::make_message(Keyword::RESUMEOK, {id, "0", "0", "0"}));
  EXPECT_EQ(back->sent(Keyword::TEXT).size(), 1u);
  EXPECT_EQ(back->files.size(), 1u);
}

// Both files went out but the link broke before DONE, so the engine can't know whether they were
// saved. It still asks with RESUME, and the user's summary waits for the phone's DONE.
TEST_F(ReconnectTest, AHandedOverBatchIsAskedAboutAndItsSummaryComesFromTheRepeatedDone) {
  connect_as_host();
  const std::string id = send_two_files_first_done();
  report(7, link::FileOut{phone->files[1].id, 8, 8, link::FileKind::Done});
  lose();
  auto back = attach(8);
  ASSERT_TRUE(back->last(Keyword::RESUME));
  // An index past the batch's last file leaves nothing to send.
  from(8, link::make_message(Keyword::RESUMEOK, {id, "2147483647", "0", "1"}));
  EXPECT_TRUE(back->files.empty());
  from(8, link::make_message(Keyword::DONE, {id, "2", "0", "success"}));
  EXPECT_EQ(notify_titles().back(), "Sent 2 files to Phone");
}

// The first file is saved and the second breaks off at 5 of 10 bytes. A half file is not kept: its
// part is deleted and the answer to RESUME names index 1 with offset 0, not 5.
TEST_F(ReconnectTest, AnIncomingBatchPausesAndCarriesOnFromTheFirstFileNotSaved) {
  connect_as_host();
  from(7, link::make_message(Keyword::BATCH, {"a00001", "5", "3", "30", "10", "0"}));
  phone_file(7, 61, 0, "0123456789");
  from(7, link::make_message(Keyword::FILE, {"62", "1", "10", "text/plain", "", "f1.txt"}));
  const fs::path half = folder.path() / incoming_folder_name / link::part_file_name(7, 62);
  write_file(half, "01234");
  lose();
  EXPECT_THAT(phone->canceled, ElementsAre(62));
  EXPECT_FALSE(fs::exists(half));
  EXPECT_EQ(count_logs("Receiving batch a00001 paused: 1 of 3 file(s) done"), 1);
  // Longer than the 30 seconds a returned phone has to carry on; that time starts with the new
  // link, not with the loss, so the batch is still waiting.
  advance(40s);
  auto back = attach(8);
  EXPECT_EQ(count_logs("Waiting for Phone to carry on batch a00001"), 1);
  from(8, link::make_message(Keyword::RESUME, {"a00001"}));
  EXPECT_THAT(back->last(Keyword::RESUMEOK)->fields, ElementsAre("a00001", "1", "0", "1"));
  // The log counts files from 1, while the index in the message counts from 0.
  EXPECT_EQ(count_logs("\"Phone\" carries on batch a00001 from file 2/3"), 1);
  // The ids are new on this link, but the indexes go on from the saved file, and DONE below counts
  // all three.
  phone_file(8, 71, 1, "abcdefghij");
  phone_file(8, 72, 2, "ABCDEFGHIJ");
  EXPECT_THAT(back->last(Keyword::DONE)->fields, ElementsAre("a00001", "3", "0", "success", "123456789"));
}

TEST_F(ReconnectTest, AnIncomingBatchStopsWhenThePhoneDoesNotCarryOnIn30Seconds) {
  connect_as_host();
  from(7, link::make_message(Keyword::BATCH, {"a00002", "5", "2", "20", "10", "0"}));
  lose();
  auto back = attach(8);
  advance(29s);
  EXPECT_FALSE(back->last(Keyword::CANCEL));
  // 29 + 2 = 31 seconds since the return, just past the limit.
  advance(2s);
  EXPECT_THAT(back->last(Keyword::CANCEL)->fields, ElementsAre("a00002", "disconnected"));
  EXPECT_EQ(back->last(Keyword::DONE)->field(3), "disconnected");
}

struct PhoneResumeCase {
  std::string result;  // of the last finished batch; empty: none
  std::string asked;
  // The first entry is not a field: "ok" expects RESUMEOK and "no" expects RESUMENO. The rest are
  // the fields of that message.
  std::vector<std::string> answer;
  bool done_again;
};

class PhoneResume : public ReconnectTest, public ::testing::WithParamInterface<PhoneResumeCase> {};

// No link is lost here. The engine answers from what it remembers of the last finished batch, and
// repeats DONE only when that batch is the one asked about and it succeeded.
TEST_P(PhoneResume, IsAnsweredFromTheLastFinishedBatch) {
  connect_as_host();
  if (GetParam().result == "success") {
    from(7, link::make_message(Keyword::BATCH, {"b00001", "5", "1", "3", "3", "0"}));
    phone_file(7, 81, 0, "abc");
  } else if (GetParam().result == "canceled-by-user") {
    from(7, link::make_message(Keyword::BATCH, {"b00001", "5", "1", "3", "3", "0"}));
    command(command::CancelTransfer{});
  }
  from(7, link::make_message(Keyword::RESUME, {GetParam().asked}));
  std::vector<std::string> fields;
  const auto answer = GetParam().answer.front() == "ok" ? phone->last(Keyword::RESUMEOK) : phone->last(Keyword::RESUMENO);
  ASSERT_TRUE(answer);
  for (auto f : answer->fields) fields.emplace_back(f);
  EXPECT_EQ(fields, std::vector<std::string>(GetParam().answer.begin() + 1, GetParam().answer.end()));
  // Ending a batch sends DONE once, even when the user canceled it; a repeat makes 2, and with no
  // batch there is none.
  EXPECT_EQ(phone->sent(Keyword::DONE).size(), GetParam().done_again ? 2u : GetParam().result.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, PhoneResume,
    ::testing::Values(PhoneResumeCase{"success", "b00001", {"ok", "b00001", "2147483647", "0", "1"}, true},
                      PhoneResumeCase{"canceled-by-user", "b00001", {"no", "b00001", "stopped"}, false},
                      PhoneResumeCase{"success", "c00009", {"no", "c00009", "none"}, false},
                      PhoneResumeCase{"", "c00009", {"no", "c00009", "none"}, false}));

// BYE alone doesn't end the session. The engine stays connected until BYEOK arrives, and a second
// Disconnect in that time sends nothing more.
TEST_F(ReconnectTest, DisconnectTwiceSaysGoodbyeOnceAndEndsOnTheAnswer) {
  connect_as_host();
  command(command::Disconnect{});
  command(command::Disconnect{});
  EXPECT_EQ(phone->sent(Keyword::BYE).size(), 1u);
  EXPECT_EQ(engine->phase(), Phase::Connected);
  from(7, link::make_message(Keyword::BYEOK, {}));
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(notify_titles().back(), "You disconnected");
}

TEST_F(ReconnectTest, WithoutAnAnswerTheGoodbyeEndsAfterSixSeconds) {
  connect_as_host();
  write_file(sources / "a.txt", "aaaa");
  command(command::SendPaths{{sources / "a.txt"}});
  const std::string id(phone->last(Keyword::BATCH)->field(0));
  command(command::Disconnect{});
  EXPECT_THAT(phone->last(Keyword::CANCEL)->fields, ElementsAre(id, "canceled-by-user"));
  // At exactly 6 seconds the engine still waits for BYEOK; the next second ends it.
  advance(6s);
  EXPECT_EQ(engine->phase(), Phase::Connected);
  advance(1s);
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(engine->snapshot(clock.now()).queued_files, 0u) << "a batch dropped on leaving is not kept";
}

// With no link there is no one to say goodbye to, so the engine goes idle without waiting for an
// answer.
TEST_F(ReconnectTest, DisconnectWhileReconnectingEndsAtOnce) {
  connect_as_host();
  lose();
  command(command::Disconnect{});
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(count_logs("User disconnected"), 1);
  EXPECT_EQ(notify_titles().back(), "You disconnected");
}

// The phone is told the outcome with DONE and BYEOK, and the engine is idle at once. The user gets
// two notices in order, that the connection is ending and that it ended.
TEST_F(ReconnectTest, ThePhonesByeDuringAReceiveEndsItWithoutCancel) {
  connect_as_host();
  from(7, link::make_message(Keyword::BATCH, {"d00001", "5", "2", "20", "10", "0"}));
  from(7, link::make_message(Keyword::BYE, {}));
  EXPECT_FALSE(phone->last(Keyword::CANCEL));
  EXPECT_TRUE(phone->last(Keyword::BYEOK));
  EXPECT_EQ(phone->last(Keyword::DONE)->field(3), "disconnected-by-other-phone");
  EXPECT_EQ(engine->phase(), Phase::Idle);
  const auto titles = notify_titles();
  ASSERT_GE(titles.size(), 2u);
  EXPECT_NE(titles[titles.size() - 2].find("is ending"), std::string::npos) << titles[titles.size() - 2];
  EXPECT_EQ(titles.back(), "The connection with Phone ended");
}

// No loss is posted first. The new link takes over, the old one is closed by the engine, and the
// unfinished batch is asked about just as after a noticed loss.
TEST_F(ReconnectTest, APhoneBackBeforeTheLossWasNoticedReplacesTheOldLink) {
  connect_as_host();
  const std::string id = send_two_files_first_done();
  auto back = attach(8);
  EXPECT_EQ(phone->close_reason, "replaced by a new link");
  EXPECT_EQ(count_logs("QR: \"Phone\" reconnected; closing the old link"), 1);
  EXPECT_THAT(back->last(Keyword::RESUME)->fields, ElementsAre(id));
  EXPECT_EQ(notify_titles().back(), "Connected to Phone again");
  // Link 7 is no longer the current one, so its late close must not start another reconnect.
  lose(7);
  EXPECT_EQ(engine->phase(), Phase::Connected) << "the old link's close changes nothing";
}

// b.txt stays queued for a later session, in contrast to a Disconnect from this side, which drops
// the batch.
TEST_F(ReconnectTest, ThePhonesByeDuringASendKeepsTheRestQueuedAndOffersNothingMore) {
  connect_as_host();
  const std::string id = send_two_files_first_done();
  from(7, link::make_message(Keyword::BYE, {}));
  EXPECT_FALSE(phone->last(Keyword::CANCEL)) << "the phone is leaving; nothing to tell it";
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 1u);
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(engine->snapshot(clock.now()).queued_files, 1u);
}

TEST_F(ReconnectTest, NothingIsOfferedToAPhoneThatSaidBye) {
  write_file(sources / "a.txt", "aaaa");
  connect_as_host();
  from(7, link::make_message(Keyword::BATCH, {"e00001", "9223372036854775807", "1", "4", "4", "0"}));
  ASSERT_TRUE(phone->last(Keyword::GO));
  // The phone's batch is being received, so this one has to wait. BYE then ends the receive, which
  // would otherwise free the way for the offer.
  command(command::SendPaths{{sources / "a.txt"}});
  from(7, link::make_message(Keyword::BYE, {}));
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty());
  EXPECT_TRUE(phone->last(Keyword::BYEOK));
}

TEST_F(ReconnectTest, DisconnectStopsTheFileBeingSent) {
  connect_as_host();
  send_two_files_first_done();
  ASSERT_EQ(phone->files.size(), 2u);
  command(command::Disconnect{});
  // Just b.txt is canceled; a.txt had already gone out.
  EXPECT_THAT(phone->canceled, ElementsAre(phone->files[1].id));
}

// The phone asks for index 1 from byte 5, but b.txt was deleted in the meantime. It is skipped,
// and c.txt at index 2 must start from 0, because the offset belonged to b.txt.
TEST_F(ReconnectTest, AResumeOffsetIsNotCarriedPastASkippedFile) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) write_file(sources / name, "0123456789");
  command(command::SendPaths{{sources / "a.txt", sources / "b.txt", sources / "c.txt"}});
  connect_as_host();
  const std::string id(phone->last(Keyword::BATCH)->field(0));
  from(7, link::make_message(Keyword::GO, {id}));
  lose();
  fs::remove(sources / "b.txt");
  auto back = attach(8);
  from(8, link::make_message(Keyword::RESUMEOK, {id, "1", "5", "1"}));
  EXPECT_EQ(back->last(Keyword::SKIP)->field(0), "1");
  ASSERT_EQ(back->files.size(), 1u);
  EXPECT_EQ(back->last(Keyword::FILE)->field(1), "2");
  EXPECT_EQ(back->last(Keyword::FILE)->field(6), "0");
  EXPECT_EQ(back->files[0].offset, 0u);
}

// The offer was open when the link broke, so a GO may still come on the new link. It must not
// start the file, since only RESUMEOK says where to begin.
TEST_F(ReconnectTest, AGoForAPausedBatchWaitsForTheAnswerToResume) {
  write_file(sources / "a.txt", "aaaa");
  connect_as_host();
  command(command::SendPaths{{sources / "a.txt"}});
  const std::string id(phone->last(Keyword::BATCH)->field(0));
  lose();
  auto back = attach(8);
  from(8, link::make_message(Keyword::GO, {id}));
  EXPECT_TRUE(back->files.empty());
  from(8, link::make_message(Keyword::RESUMEOK, {id, "0", "0", "1"}));
  EXPECT_EQ(back->files.size(), 1u);
}

TEST_F(ReconnectTest, ARejoinGivenUpOnIsWaitedForBeforeTheNext) {
  connect_as_scanner();
  const std::size_t joins_before = requests->joins.size();
  lose();
  advance(1100ms);
  post(EngineMessage{result::Connected{engine->session(), os::Socket{}, "refused"}});
  ASSERT_EQ(requests->joins.size(), joins_before + 1);
  // Goes one second past the platform's own limit, so the engine gives up on the join although no
  // result came.
  advance(std::chrono::seconds(platform->join_time_limit() + 1));
  advance(10s);
  // The two are the refused connect and the join that never answered.
  EXPECT_EQ(requests->joins.size() + requests->connects.size(), joins_before + 2)
      << "nothing new while the last join may still finish";
  const int leaves = requests->leaves;
  // The join succeeds after all, too late to be used. Its result also clears the way, so a second
  // later the third attempt is made.
  post(EngineMessage{result::Joined{engine->session(), 0x7F000001, {}}});
  EXPECT_EQ(requests->leaves, leaves + 1) << "the late join is left again";
  advance(1s);
  EXPECT_EQ(requests->joins.size() + requests->connects.size(), joins_before + 3);
}

// The remembered batch goes away with its session. Within one session the same question after a
// success gets RESUMEOK; here it gets "none", although the link number is 7 again.
TEST_F(ReconnectTest, ALaterSessionDoesNotAnswerResumeFromAnEarlierOne) {
  connect_as_host();
  from(7, link::make_message(Keyword::BATCH, {"b00002", "5", "1", "3", "3", "0"}));
  phone_file(7, 81, 0, "abc");
  command(command::Disconnect{});
  from(7, link::make_message(Keyword::BYEOK, {}));
  ASSERT_EQ(engine->phase(), Phase::Idle);
  connect_as_host();
  from(7, link::make_message(Keyword::RESUME, {"b00002"}));
  EXPECT_THAT(phone->last(Keyword::RESUMENO)->fields, ElementsAre("b00002", "none"));
}

}  // namespace
}  // namespace quillimar::engine
