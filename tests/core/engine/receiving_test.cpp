// Receiving on its own: the phone's batch taken or refused, its files saved, its bounds, a
// lost link and its timers, and the next offer asked for only once the batch has ended.
#include "core/engine/receiving.h"

#include <gmock/gmock.h>

#include "core/link/message.h"
#include "session_fixture.h"
#include "support/files.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using link::Keyword;
using ::testing::ElementsAre;

class ReceivingTest : public SessionTest {
 protected:
  // Batch "b1" from the phone: `files` files of 5 bytes each, no texts.
  NextStep take_batch(int files) {
    return receiving.take_offer("b1", 1, static_cast<std::uint64_t>(files), 5u * files, 5, 0);
  }
  NextStep details(std::int64_t id, std::uint64_t index, std::uint64_t size = 5, std::string_view offset = {}) {
    return receiving.on_file_header(message(Keyword::FILE, {std::to_string(id), std::to_string(index),
                                                            std::to_string(size), "text/plain", "",
                                                            "f" + std::to_string(index) + ".txt", offset}));
  }
  fs::path part_file(std::int64_t id) const {
    return folder.path() / incoming_folder_name / link::part_file_name(7, id);
  }
  // The link wrote the whole file to its part file.
  NextStep arrives(std::int64_t id, const std::string& content = "hello") {
    testing::write_file(part_file(id), content);
    return receiving.on_file_in(link::FileIn{id, content.size(), content.size(), link::FileKind::Done, part_file(id)});
  }
  // Steps to the next deadline and checks the timers there.
  NextStep step() {
    const Deadline due = receiving.next_deadline();
    if (!due) {
      ADD_FAILURE() << "receiving waits on no deadline";
      return NextStep::none;
    }
    clock.advance(*due - clock.now());
    return receiving.check_timers(clock.now());
  }

  std::shared_ptr<testing::FakeLink> phone = connect_phone();
  Receiving receiving{session};
};

TEST_F(ReceivingTest, SavesEachFileAndAsksForTheNextOfferOnlyOnceTheBatchHasEnded) {
  EXPECT_EQ(take_batch(2), NextStep::none);
  ASSERT_TRUE(phone->last(Keyword::GO));
  EXPECT_EQ(details(11, 0), NextStep::none);
  EXPECT_EQ(arrives(11), NextStep::none);
  EXPECT_TRUE(receiving.active());
  EXPECT_EQ(details(12, 1), NextStep::none);
  EXPECT_EQ(arrives(12), NextStep::offer_next_batch);

  EXPECT_FALSE(receiving.active());
  EXPECT_EQ(testing::read_file(folder.path() / "f0.txt"), "hello");
  EXPECT_EQ(testing::read_file(folder.path() / "f1.txt"), "hello");
  const auto done = phone->last(Keyword::DONE);
  ASSERT_TRUE(done);
  EXPECT_THAT(done->fields, ElementsAre("b1", "2", "0", "success", "123456789"));
  ASSERT_EQ(events_of<event::Arrived>().size(), 1u);
  EXPECT_EQ(events_of<event::Arrived>()[0].path, folder.path());
  EXPECT_FALSE(fs::exists(folder.path() / incoming_folder_name));
}

TEST_F(ReceivingTest, TheProgressLineNamesTheFileItCounts) {
  EXPECT_EQ(take_batch(3), NextStep::none);
  EXPECT_EQ(details(11, 0), NextStep::none);
  EXPECT_EQ(receiving.status(clock.now(), false)->item_name, "f0.txt");
  EXPECT_EQ(receiving.status(clock.now(), false)->item_number, 1u);
  EXPECT_EQ(arrives(11), NextStep::none);
  // File 1 is saved and file 2 not yet announced: "file 2" with no name, not file 1's.
  EXPECT_EQ(receiving.status(clock.now(), false)->item_number, 2u);
  EXPECT_EQ(receiving.status(clock.now(), false)->item_name, "");
  EXPECT_EQ(details(12, 1), NextStep::none);
  EXPECT_EQ(details(13, 2), NextStep::none);
  EXPECT_EQ(arrives(12), NextStep::none);
  // Two were on their way: the one still coming is named.
  EXPECT_EQ(receiving.status(clock.now(), false)->item_number, 3u);
  EXPECT_EQ(receiving.status(clock.now(), false)->item_name, "f2.txt");
}

TEST_F(ReceivingTest, ABatchWithNothingInItEndsAsItIsTaken) {
  EXPECT_EQ(take_batch(0), NextStep::offer_next_batch);
  EXPECT_FALSE(receiving.active());
  ASSERT_TRUE(phone->last(Keyword::DONE));
}

TEST_F(ReceivingTest, AnOfferThisPcHasNoRoomForIsRefusedAndTakesNothing) {
  platform->set_free_space(1'000);
  EXPECT_EQ(take_batch(1), NextStep::none);
  EXPECT_FALSE(receiving.active());
  EXPECT_FALSE(phone->last(Keyword::GO));
  const auto busy = phone->last(Keyword::BUSY);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->field(1), reason::no_space);
  EXPECT_EQ(events_of<event::Notify>().size(), 1u);
}

TEST_F(ReceivingTest, FileDetailsOutsideWhatTheBatchAnnouncedAreRefused) {
  struct Case {
    const char* what;
    std::uint64_t index;
    std::uint64_t size;
    std::string_view offset;
    NextStep step;
    bool batch_goes_on;
    const char* cancel_sent;  // the batch's stop as told to the phone, if it stops
  };
  const Case cases[] = {
      {"an index past the count", 5, 5, {}, NextStep::none, true, nullptr},
      {"larger than announced: the file fails, the batch ends", 0, 500, {}, NextStep::offer_next_batch, false, nullptr},
      {"a file to carry on from its middle", 0, 5, "3", NextStep::offer_next_batch, false, reason::transfer_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    phone->messages.clear();
    phone->canceled.clear();
    ASSERT_EQ(take_batch(1), NextStep::none);
    EXPECT_EQ(details(21, c.index, c.size, c.offset), c.step);
    EXPECT_THAT(phone->canceled, ElementsAre(21));
    EXPECT_TRUE(phone->accepted.empty());
    EXPECT_EQ(receiving.active(), c.batch_goes_on);
    const auto cancel = phone->last(Keyword::CANCEL);
    EXPECT_EQ(cancel ? cancel->field(1) : "", c.cancel_sent ? c.cancel_sent : "");
    if (c.batch_goes_on) (void)receiving.stop(reason::canceled_by_user, "stopped", false);
  }
}

TEST_F(ReceivingTest, ALostLinkDropsTheFileArrivingAndTheBatchCarriesOnFromIt) {
  ASSERT_EQ(take_batch(2), NextStep::none);
  ASSERT_EQ(details(31, 0), NextStep::none);
  ASSERT_EQ(arrives(31), NextStep::none);
  ASSERT_EQ(details(32, 1), NextStep::none);
  testing::write_file(part_file(32), "hel");

  receiving.pause();
  EXPECT_THAT(phone->canceled, ElementsAre(32));
  EXPECT_FALSE(fs::exists(part_file(32)));
  EXPECT_TRUE(receiving.active());

  EXPECT_EQ(receiving.on_resume(message(Keyword::RESUME, {"b1"})), NextStep::none);
  const auto resumed = phone->last(Keyword::RESUMEOK);
  ASSERT_TRUE(resumed);
  EXPECT_THAT(resumed->fields, ElementsAre("b1", "1", "0", "1"));
  EXPECT_EQ(details(33, 1), NextStep::none);
  EXPECT_EQ(arrives(33), NextStep::offer_next_batch);
  EXPECT_EQ(testing::read_file(folder.path() / "f1.txt"), "hello");
}

TEST_F(ReceivingTest, AResumeForAnEndedBatchRepeatsItsSummaryAndOneForNoBatchIsRefused) {
  ASSERT_EQ(take_batch(0), NextStep::offer_next_batch);
  phone->messages.clear();
  EXPECT_EQ(receiving.on_resume(message(Keyword::RESUME, {"b1"})), NextStep::none);
  ASSERT_TRUE(phone->last(Keyword::RESUMEOK));
  EXPECT_EQ(phone->last(Keyword::RESUMEOK)->field(1), resume_index_finished);
  ASSERT_TRUE(phone->last(Keyword::DONE));
  EXPECT_EQ(phone->last(Keyword::DONE)->field(3), "success");

  EXPECT_EQ(receiving.on_resume(message(Keyword::RESUME, {"other"})), NextStep::none);
  ASSERT_TRUE(phone->last(Keyword::RESUMENO));
  EXPECT_EQ(phone->last(Keyword::RESUMENO)->field(1), reason::none);
}

TEST_F(ReceivingTest, TheTimersStopASilentBatchAndAPausedOneThePhoneNeverCarriedOn) {
  struct Case {
    const char* what;
    bool paused;
    const char* reason;
  };
  for (const Case& c : {Case{"no data", false, reason::stalled}, Case{"no resume", true, reason::disconnected}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(take_batch(1), NextStep::none);
    if (c.paused) {
      receiving.pause();
      // Paused, the batch waits on no timer until the phone is back.
      EXPECT_EQ(receiving.next_deadline(), std::nullopt);
      receiving.wait_for_phone("Phone");
    }
    EXPECT_EQ(receiving.check_timers(clock.now()), NextStep::none);
    EXPECT_EQ(step(), NextStep::offer_next_batch);
    EXPECT_FALSE(receiving.active());
    const auto cancel = phone->last(Keyword::CANCEL);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->field(1), c.reason);
  }
}

}  // namespace
}  // namespace quillimar::engine
