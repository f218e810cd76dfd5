// Sending on its own: the queue offered as a batch, its files handed over one at a time, the
// phone's answers, a lost link and the timers, and when it asks the engine for the next offer.
#include "core/engine/sending.h"

#include <gmock/gmock.h>

#include "core/link/message.h"
#include "session_fixture.h"
#include "support/files.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using link::Keyword;
using ::testing::ElementsAre;

class SendingTest : public SessionTest {
 protected:
  SendingTest() {
    testing::write_file(sources / "a.txt", "aaa");
    testing::write_file(sources / "b.txt", "bbbbb");
  }

  // a.txt and b.txt offered; the id of the batch offered.
  std::string offer_both() {
    EXPECT_EQ(sending.queue_paths({sources / "a.txt", sources / "b.txt"}), NextStep::offer_next_batch);
    EXPECT_TRUE(sending.has_offer());
    sending.offer_next();
    return id();
  }
  std::string id() const {
    const auto batch = phone->last(Keyword::BATCH);
    return batch ? std::string(batch->field(0)) : std::string();
  }
  // The link reports the file it was handed last as gone out whole.
  NextStep last_file_out() {
    const testing::FakeLink::SentFile& f = phone->files.back();
    return sending.on_file_out(link::FileOut{f.id, f.byte_count, f.byte_count, link::FileKind::Done});
  }
  NextStep done(const std::string& batch) {
    return sending.on_done(message(Keyword::DONE, {batch, "2", "0", "success", ""}));
  }
  // Steps to the next deadline and checks the timers there.
  NextStep step() {
    const Deadline due = sending.next_deadline();
    if (!due) {
      ADD_FAILURE() << "sending waits on no deadline";
      return NextStep::none;
    }
    clock.advance(*due - clock.now());
    return sending.check_timers(clock.now());
  }

  fs::path sources = folder.path() / "sources";
  std::shared_ptr<testing::FakeLink> phone = connect_phone();
  Sending sending{session};
};

TEST_F(SendingTest, QueuedWhileNotConnectedWaitsAndSaysSo) {
  session.set_phase(Phase::Reconnecting);
  EXPECT_EQ(sending.queue_paths({sources / "a.txt"}), NextStep::none);
  EXPECT_EQ(sending.queue_text("hello"), NextStep::none);
  EXPECT_EQ(events_of<event::Notify>().size(), 2u);
  EXPECT_TRUE(sending.has_offer());
  EXPECT_TRUE(phone->messages.empty());
}

TEST_F(SendingTest, OffersTheQueueHandsItOverFileByFileAndAsksForTheNextOfferAtTheSummary) {
  ASSERT_EQ(sending.queue_text("note"), NextStep::offer_next_batch);
  const std::string batch = offer_both();
  EXPECT_FALSE(sending.has_offer());
  EXPECT_THAT(phone->last(Keyword::BATCH)->fields, ElementsAre(batch, ::testing::_, "2", "8", "5", "1"));

  EXPECT_EQ(sending.on_go(message(Keyword::GO, {batch})), NextStep::none);
  ASSERT_TRUE(phone->last(Keyword::TEXT));
  EXPECT_EQ(phone->last(Keyword::TEXT)->body, "note");
  ASSERT_EQ(phone->files.size(), 1u);
  EXPECT_EQ(phone->files[0].path, sources / "a.txt");
  EXPECT_EQ(last_file_out(), NextStep::none);
  ASSERT_EQ(phone->files.size(), 2u);
  EXPECT_EQ(phone->files[1].path, sources / "b.txt");
  EXPECT_EQ(last_file_out(), NextStep::none);
  EXPECT_TRUE(sending.owns(batch));

  EXPECT_EQ(done(batch), NextStep::offer_next_batch);
  EXPECT_FALSE(sending.active());
  EXPECT_EQ(events_of<event::FileDone>().size(), 2u);
  EXPECT_EQ(events_of<event::Notify>().size(), 1u);
}

TEST_F(SendingTest, ASummaryBeforeTheLastFileIsReportedWaitsForThatReport) {
  const std::string batch = offer_both();
  ASSERT_EQ(sending.on_go(message(Keyword::GO, {batch})), NextStep::none);
  ASSERT_EQ(last_file_out(), NextStep::none);
  EXPECT_EQ(done(batch), NextStep::none);
  EXPECT_TRUE(events_of<event::Notify>().empty());
  EXPECT_EQ(last_file_out(), NextStep::offer_next_batch);
  EXPECT_EQ(events_of<event::Notify>().size(), 1u);
}

TEST_F(SendingTest, ABusyPhoneTakesTheBatchBackIntoTheQueuePausedUnlessItIsSendingItself) {
  struct Case {
    const char* why;
    bool paused;
  };
  for (const Case& c : {Case{reason::sending, false}, Case{reason::receiving, true}, Case{reason::no_space, true}}) {
    SCOPED_TRACE(c.why);
    sending.clear_queue();
    const std::string batch = offer_both();
    sending.on_busy(message(Keyword::BUSY, {batch, c.why, "100", "10"}));
    EXPECT_FALSE(sending.active());
    EXPECT_EQ(sending.queued_files(), 2u);
    EXPECT_EQ(sending.has_offer(), !c.paused);
    EXPECT_EQ(sending.send_queue(), NextStep::offer_next_batch);
    EXPECT_TRUE(sending.has_offer());
  }
}

TEST_F(SendingTest, OfferedAtTheSameMomentAsThePhoneTheHigherNumberGoesFirst) {
  const std::string batch = offer_both();
  const std::int64_t mine = *phone->last(Keyword::BATCH)->signed_field(1);
  EXPECT_FALSE(sending.make_way_for("p1", mine - 1));
  ASSERT_TRUE(phone->last(Keyword::BUSY));
  EXPECT_THAT(phone->last(Keyword::BUSY)->fields, ElementsAre("p1", reason::sending));
  EXPECT_TRUE(sending.owns(batch));

  EXPECT_TRUE(sending.make_way_for("p2", mine + 1));
  EXPECT_FALSE(sending.active());
  EXPECT_EQ(sending.queued_files(), 2u);
}

TEST_F(SendingTest, AfterALostLinkThePhoneSaysWhereToCarryOnOrThatItHasNothing) {
  struct Case {
    const char* what;
    bool resume_ok;
    NextStep step;
  };
  for (const Case& c : {Case{"carry on from the second file", true, NextStep::none},
                        Case{"nothing arrived: back in the queue", false, NextStep::offer_next_batch}}) {
    SCOPED_TRACE(c.what);
    sending.clear_queue();
    phone->files.clear();
    const std::string batch = offer_both();
    sending.pause();
    sending.ask_where_to_carry_on("Phone");
    ASSERT_TRUE(phone->last(Keyword::RESUME));
    EXPECT_EQ(phone->last(Keyword::RESUME)->field(0), batch);
    if (c.resume_ok) {
      EXPECT_EQ(sending.on_resume_ok(message(Keyword::RESUMEOK, {batch, "1", "0", "1"})), c.step);
      ASSERT_EQ(phone->files.size(), 1u);
      EXPECT_EQ(phone->files[0].path, sources / "b.txt");
      EXPECT_TRUE(phone->sent(Keyword::TEXT).empty());
      EXPECT_EQ(last_file_out(), NextStep::none);
      EXPECT_EQ(done(batch), NextStep::offer_next_batch);
    } else {
      EXPECT_EQ(sending.on_resume_no(message(Keyword::RESUMENO, {batch, reason::none})), c.step);
      EXPECT_TRUE(sending.has_offer());
      EXPECT_EQ(sending.queued_files(), 2u);
    }
  }
}

TEST_F(SendingTest, AnUnansweredOfferStopsAndAMissingSummaryFreesTheWayForTheNextOffer) {
  const std::string batch = offer_both();
  EXPECT_EQ(step(), NextStep::none);
  ASSERT_TRUE(phone->last(Keyword::CANCEL));
  EXPECT_THAT(phone->last(Keyword::CANCEL)->fields, ElementsAre(batch, reason::no_answer));
  EXPECT_EQ(sending.queued_files(), 2u);
  EXPECT_FALSE(sending.has_offer());

  ASSERT_EQ(sending.send_queue(), NextStep::offer_next_batch);
  sending.offer_next();
  ASSERT_EQ(sending.on_go(message(Keyword::GO, {id()})), NextStep::none);
  ASSERT_EQ(last_file_out(), NextStep::none);
  ASSERT_EQ(last_file_out(), NextStep::none);
  EXPECT_TRUE(sending.active());
  EXPECT_EQ(step(), NextStep::offer_next_batch);
  EXPECT_FALSE(sending.active());
}

}  // namespace
}  // namespace quillimar::engine
