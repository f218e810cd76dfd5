/*
 * Plays a phone to the engine over a fake link and checks the records sent back, the events
 * raised, the queue and the files on disk. Outgoing batches start with a command, wait for GO from
 * the phone, and end with its DONE. Incoming ones start with a BATCH record, take FILE details and
 * finished part files in either order, and end with the engine's own DONE. Sending tests call
 * connect() before they touch the fake phone and take the batch id from the offer, since the
 * engine picks it. The tests of the queue walk, safe names and index set call their functions
 * directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/engine/index_set.h"
#include "core/engine/safe_name.h"
#include "core/engine/send_queue.h"
#include "core/link/message.h"
#include "engine_fixture.h"
#include "support/fake_link.h"
#include "support/files.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using link::Keyword;
using ::testing::ElementsAre;
using testing::read_file;
using testing::write_file;

// The link number 7 ties the helpers together: connect() attaches it, from_phone() and report()
// speak for it, and arrive() builds part file names with it. Change it in one place only and the
// engine would see records or files of a link it doesn't know.
class BatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(sources);
  }
  // Until this has run, phone is null, and the helpers that read it must not be called. Tests that
  // queue something while not connected do so before this call, and the engine then makes its
  // offer from the queue.
  void connect() {
    phone = std::make_shared<testing::FakeLink>(7);
    engine->attach_checked_link(phone, 7, "Phone");
    settle();
  }
  // For protocol records, the ones a phone writes itself. Progress of file transfers goes through
  // report() instead, as it comes from the link on this side.
  void from_phone(const std::string& text) { from(7, text); }
  void report(link::LinkReport r) { post(EngineMessage{link::LinkMessage{7, std::move(r)}}); }
  // Reads the newest BATCH the engine sent, or gives an empty string when there was none. A second
  // offer changes the result, so a test that still needs the earlier id must store it first.
  std::string offered_id() const {
    auto b = phone->last(Keyword::BATCH);
    return b ? std::string(b->field(0)) : std::string();
  }
  // Covers the events since the last events.clear(), oldest first, so back() is the newest notice.
  std::vector<std::string> notify_titles() const {
    std::vector<std::string> out;
    for (const auto& n : events_of<event::Notify>()) out.push_back(n.title);
    return out;
  }
  StatusSnapshot status() const { return engine->snapshot(clock.now()); }
  // Finishes every file the engine hands to the link, in order.
  void finish_files() {
    // The size is read again on each pass, because a Done report can make the engine hand over its
    // next file, which then gets a report too. Each call starts at the first file again, so files
    // finished earlier are reported once more.
    for (std::size_t i = 0; i < phone->files.size(); ++i) {
      report(link::FileOut{phone->files[i].id, phone->files[i].byte_count, phone->files[i].byte_count,
                           link::FileKind::Done});
    }
  }
  // The phone offers a batch.
  void phone_offers(std::string id, std::int64_t number, int files, std::uint64_t total, std::uint64_t largest,
                    int texts) {
    // The order of the fields is the protocol's: id, number, count of files, total bytes, largest
    // file, count of texts. The number decides who goes first when both sides offer at once.
    from_phone(link::make_message(Keyword::BATCH, {id, std::to_string(number), std::to_string(files),
                                                   std::to_string(total), std::to_string(largest),
                                                   std::to_string(texts)}));
  }
  // A part file the link would have written, and its completion.
  void phone_file(std::int64_t id, std::uint32_t index, std::string prefix, std::string name, std::string content) {
    // Sends the details first and the finished part second, the usual order. A test that needs the
    // other order calls arrive() and then sends FILE itself. The size in the details is taken from
    // the content, so the two agree.
    from_phone(link::make_message(Keyword::FILE, {std::to_string(id), std::to_string(index),
                                                  std::to_string(content.size()), "text/plain", prefix, name}));
    arrive(id, content);
  }
  void arrive(std::int64_t id, const std::string& content) {
    // The part must lie under the very name the link would use, and must be written before the
    // Done report, because the engine moves it to its final place on that report.
    const fs::path part = folder.path() / incoming_folder_name / link::part_file_name(7, id);
    write_file(part, content);
    report(link::FileIn{id, content.size(), content.size(), link::FileKind::Done, part});
  }

  // Lies inside the download folder of the base fixture. Base members are built first, so folder
  // is ready when this path is made. Received files share the parent, so a test must not expect a
  // received item named "sources" there.
  fs::path sources = folder.path() / "sources";
  std::shared_ptr<testing::FakeLink> phone;
};

// ---- the send queue ----

TEST_F(BatchTest, FolderWalkIsSortedWithPrefixesEmptyFoldersAndMimeTypes) {
  // The files are written out of order, so the sorted result comes from the walk. Sorting works
  // within a folder only: Trip stays before Other because it was given first. The missing path
  // adds nothing, the empty folder is listed apart from the 5 files, and the bytes are 4 + 1 + 2 +
  // 5 + 1 = 13.
  write_file(sources / "Trip" / "b.JPG", "bb");
  write_file(sources / "Trip" / "a.txt", "a");
  write_file(sources / "Trip" / "Day 2" / "clip.mp4", "cccc");
  fs::create_directories(sources / "Trip" / "Empty");
  write_file(sources / "Other" / "a.txt", "other");
  write_file(sources / "single.weird", "x");
  SendQueue queue;
  EXPECT_EQ(queue_paths({sources / "Trip", sources / "Other", sources / "single.weird", sources / "missing"}, queue), 5u);
  std::vector<std::string> names, mimes;
  for (const auto& f : queue.files) {
    names.push_back(f.display_name());
    mimes.push_back(f.mime_type);
  }
  EXPECT_THAT(names, ElementsAre("Trip/Day 2/clip.mp4", "Trip/a.txt", "Trip/b.JPG", "Other/a.txt", "single.weird"));
  EXPECT_THAT(mimes, ElementsAre("video/mp4", "text/plain", "image/jpeg", "text/plain", "application/octet-stream"));
  EXPECT_THAT(queue.empty_folders, ElementsAre("Trip/Empty"));
  EXPECT_EQ(queue.total_bytes(), 13u);
}

TEST_F(BatchTest, FoldersDeeperThanTheLimitAreNotWalked) {
  fs::path deep = sources / "top";
  // Puts deep.txt max_folder_depth + 2 folders below top, past the limit, while shallow.txt is one
  // folder down. The walk leaves out the deep branch and still returns the rest.
  for (int i = 0; i < max_folder_depth + 2; ++i) deep /= "d";
  write_file(deep / "deep.txt", "x");
  write_file(sources / "top" / "d" / "shallow.txt", "x");
  SendQueue queue;
  EXPECT_EQ(queue_paths({sources / "top"}, queue), 1u);
  EXPECT_EQ(queue.files.at(0).name, "shallow.txt");
}

TEST_F(BatchTest, QueuingWhileNotConnectedNotifiesWithTheCountAndSize) {
  // 1500 bytes are shown as 2 KB, so the part beyond a whole kilobyte is rounded up and not cut
  // off.
  write_file(sources / "a.txt", std::string(1500, 'a'));
  command(command::SendPaths{{sources / "a.txt"}});
  EXPECT_THAT(notify_titles(), ElementsAre("1 file (2 KB) will be sent when a phone connects"));
  EXPECT_EQ(status().queued_files, 1u);
  EXPECT_EQ(count_logs("Queued 1 file(s)"), 1);
}

TEST_F(BatchTest, PathsThatAreNotThereQueueNothingAndSaySo) {
  // The same request runs without a link and then with one. Connecting may raise events of its
  // own, so they are cleared before the command. The log isn't cleared, so its count goes from 1
  // in the first pass to 2 in the second.
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "connected" : "not connected");
    if (connected) connect();
    events.clear();
    command(command::SendPaths{{sources / "missing.txt", sources / "gone"}});
    EXPECT_THAT(notify_titles(), ElementsAre("The file or folder to send wasn't found."));
    EXPECT_EQ(status().queued_files, 0u);
    EXPECT_EQ(count_logs("Queued nothing: no file or folder found"), connected ? 2 : 1);
    EXPECT_EQ(count_logs("Queued 0 file(s)"), 0);
  }
  ASSERT_TRUE(phone);
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty());

  // One that is there among them goes as before.
  write_file(sources / "here.txt", "x");
  command(command::SendPaths{{sources / "missing.txt", sources / "here.txt"}});
  EXPECT_EQ(count_logs("Queued 1 file(s)"), 1);
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 1u);
}

// ---- offers and answers ----

TEST_F(BatchTest, AWholeBatchGoesOutTextsAndFoldersFirstThenFilesOneByOne) {
  write_file(sources / "Trip" / "a.jpg", "aaa");
  write_file(sources / "Trip" / "b.png", "bbbbb");
  fs::create_directories(sources / "Trip" / "Empty");
  connect();
  command(command::SendText{"hello"});
  // The text went out alone: the batch for the files waits for it.
  ASSERT_EQ(phone->sent(Keyword::BATCH).size(), 1u);
  // The text batch has to be answered and finished here, since the engine has one outgoing batch
  // open at a time. Its DONE counts 0 files, as texts are not part of that number.
  from_phone(link::make_message(Keyword::GO, {offered_id()}));
  from_phone(link::make_message(Keyword::DONE, {offered_id(), "0", "0", "success", ""}));
  EXPECT_EQ(events_of<event::Notify>().back().body, "Everything arrived on Phone.");

  command(command::SendPaths{{sources / "Trip"}});
  auto batch = phone->last(Keyword::BATCH);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->field(0).size(), 6u);
  // Id and number differ from run to run, so they are compared with themselves. The rest is fixed:
  // 2 files, 3 + 5 = 8 bytes in total, 5 for the largest, no texts. The empty folder isn't counted
  // and goes out as a DIR record after GO.
  EXPECT_THAT(batch->fields, ElementsAre(batch->fields[0], batch->fields[1], "2", "8", "5", "0"));
  EXPECT_GT(batch->signed_field(1).value_or(0), 0);
  EXPECT_EQ(status().transfer->note, "Waiting for Phone to accept…") << "the offer shows the asking note";
  const std::string id = offered_id();
  from_phone(link::make_message(Keyword::GO, {id}));
  auto dirs = phone->sent(Keyword::DIR);
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].field(1), "Trip/Empty");
  ASSERT_EQ(phone->files.size(), 1u);
  auto file = phone->last(Keyword::FILE);
  // The fields are the link's id for the file, its index in the batch, size, type, folder prefix,
  // name and the byte it starts from. A file sent from its beginning has 0 there.
  EXPECT_THAT(file->fields, ElementsAre(std::to_string(phone->files[0].id), "0", "3", "image/jpeg", "Trip", "a.jpg", "0"));
  finish_files();
  ASSERT_EQ(phone->files.size(), 2u);
  finish_files();
  EXPECT_EQ(count_logs("All files handed over"), 2);
  from_phone(link::make_message(Keyword::DONE, {id, "2", "0", "success", "1000"}));
  auto last = events_of<event::Notify>().back();
  EXPECT_EQ(last.title, "Sent 2 files to Phone");
  EXPECT_EQ(last.body, "All 2 files were saved on Phone.");
  // Each file that went out whole, as the progress names it, with its size.
  const auto sent = events_of<event::FileDone>();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].direction, Direction::sending);
  EXPECT_EQ(sent[0].name, "Trip/a.jpg");
  EXPECT_EQ(sent[0].size, 3u);
  EXPECT_EQ(sent[1].name, "Trip/b.png");
  EXPECT_EQ(sent[1].size, 5u);
}

// Without files or texts there is nothing to offer, so no BATCH goes out. The folders stay in the
// queue and follow the GO of the next batch, here one that holds just a text.
TEST_F(BatchTest, AFolderOfOnlyEmptyFoldersOffersNothingAndItsFoldersGoWithTheNextBatch) {
  fs::create_directories(sources / "Hollow" / "one");
  fs::create_directories(sources / "Hollow" / "two");
  connect();
  command(command::SendPaths{{sources / "Hollow"}});
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty());
  command(command::SendText{"note"});
  from_phone(link::make_message(Keyword::GO, {offered_id()}));
  auto dirs = phone->sent(Keyword::DIR);
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0].field(1), "Hollow/one");
  EXPECT_EQ(dirs[1].field(1), "Hollow/two");
}

TEST_F(BatchTest, SameNamesFromTwoFoldersKeepTheirPrefixes) {
  write_file(sources / "A" / "x.txt", "1");
  write_file(sources / "B" / "x.txt", "2");
  connect();
  command(command::SendPaths{{sources / "A", sources / "B"}});
  from_phone(link::make_message(Keyword::GO, {offered_id()}));
  finish_files();
  // Field 4 is the prefix, here the name of the folder that was given. It is what keeps the two
  // x.txt apart on the phone.
  auto files = phone->sent(Keyword::FILE);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].field(4), "A");
  EXPECT_EQ(files[1].field(4), "B");
}

TEST_F(BatchTest, BusySendingPutsTheBatchBackWithoutPauseOrNotice) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  // Offering may raise notices of its own, so the count is taken after the offer and compared
  // after BUSY. The queue must stay unpaused, or the file would wait for the user although the
  // phone is merely busy.
  const std::size_t notices = events_of<event::Notify>().size();
  from_phone(link::make_message(Keyword::BUSY, {offered_id(), "sending"}));
  EXPECT_EQ(events_of<event::Notify>().size(), notices);
  EXPECT_FALSE(status().paused);
  EXPECT_EQ(status().queued_files, 1u);
  EXPECT_EQ(count_logs("Batch goes back in the queue until the phone is free"), 1);
}

TEST_F(BatchTest, BusyNoSpacePausesTheQueueAndSaysWhy) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  // The last two fields are the bytes needed and the bytes free: 2000000 reads as 2.0 MB, and a
  // negative -5 is shown as 0 bytes. Unlike "sending", this reason pauses the queue, and the
  // SendQueue command below lifts the pause and makes a second offer.
  from_phone(link::make_message(Keyword::BUSY, {offered_id(), "no-space", "2000000", "-5"}));
  EXPECT_TRUE(status().paused);
  auto n = events_of<event::Notify>().back();
  EXPECT_EQ(n.title, "Not enough space on Phone: 2.0 MB needed, 0 bytes free");
  EXPECT_EQ(n.body, "1 file is kept in the queue.");
  command(command::SendQueue{});
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 2u);
}

// The answer carries the unknown id and no reason. The open offer must survive: no file is handed
// over, and the note of the running transfer is still there.
TEST_F(BatchTest, AGoForAnOldBatchIsAnsweredWithCancelAndChangesNothing) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  from_phone(link::make_message(Keyword::GO, {"abcdef"}));
  auto cancel = phone->last(Keyword::CANCEL);
  ASSERT_TRUE(cancel);
  EXPECT_THAT(cancel->fields, ElementsAre("abcdef"));
  EXPECT_TRUE(phone->files.empty());
  EXPECT_EQ(status().transfer->note.has_value(), true);
}

// A cancel by the user drops the files. That sets it apart from a timeout or a stalled phone,
// where they go back in the queue and wait there, paused.
TEST_F(BatchTest, CancelDuringTheOfferSendsCancelAndKeepsNothing) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  const std::string id = offered_id();
  command(command::CancelTransfer{});
  auto cancel = phone->last(Keyword::CANCEL);
  ASSERT_TRUE(cancel);
  EXPECT_THAT(cancel->fields, ElementsAre(id, "canceled-by-user"));
  EXPECT_EQ(status().queued_files, 0u);
  EXPECT_FALSE(status().transfer);
  EXPECT_EQ(events_of<event::Notify>().back().title, "You canceled the transfer");
}

TEST_F(BatchTest, NoAnswerInThirtySecondsKeepsTheFilesPaused) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  // Exactly 30 seconds is still in time, and the offer ends once the clock has gone past that. The
  // first check guards against a limit that strikes one step too early.
  advance(std::chrono::seconds(30));
  EXPECT_FALSE(phone->last(Keyword::CANCEL));
  advance(std::chrono::seconds(1));
  auto cancel = phone->last(Keyword::CANCEL);
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->field(1), "no-answer");
  EXPECT_TRUE(status().paused);
  EXPECT_EQ(status().queued_files, 1u);
  EXPECT_EQ(events_of<event::Notify>().back().title, "No answer from Phone");
}

TEST_F(BatchTest, AFileThatVanishedIsSkippedAndTheBatchGoesOn) {
  write_file(sources / "gone.txt", "gone");
  write_file(sources / "kept.txt", "kept");
  connect();
  command(command::SendPaths{{sources / "gone.txt", sources / "kept.txt"}});
  // The file goes missing after it was queued and before GO, so the loss is noticed when the
  // engine wants to send it. SKIP gives the index 0 and the 4 bytes noted at queuing, which lets
  // the phone count the file as dealt with.
  fs::remove(sources / "gone.txt");
  from_phone(link::make_message(Keyword::GO, {offered_id()}));
  auto skip = phone->last(Keyword::SKIP);
  ASSERT_TRUE(skip);
  EXPECT_THAT(skip->fields, ElementsAre("0", "4", "gone.txt"));
  ASSERT_EQ(phone->files.size(), 1u);
  EXPECT_EQ(phone->files[0].path, sources / "kept.txt");
  EXPECT_EQ(count_logs("gone.txt"), 0) << "names are hidden in log lines";
}

TEST_F(BatchTest, APhoneCancelWithStalledKeepsTheRestPaused) {
  write_file(sources / "a.txt", "a");
  write_file(sources / "b.txt", "b");
  connect();
  command(command::SendPaths{{sources / "a.txt", sources / "b.txt"}});
  const std::string id = offered_id();
  from_phone(link::make_message(Keyword::GO, {id}));
  // Only the first file is reported as done. finish_files() would go on to b.txt as well and leave
  // nothing to put back, while the point is that just the unfinished file returns to the queue.
  report(link::FileOut{phone->files[0].id, 1, 1, link::FileKind::Done});
  from_phone(link::make_message(Keyword::CANCEL, {id, "stalled"}));
  EXPECT_EQ(status().queued_files, 1u);
  EXPECT_TRUE(status().paused);
  EXPECT_THAT(phone->last(Keyword::CANCEL)->fields, ElementsAre(id, "stalled"));
  EXPECT_EQ(events_of<event::Notify>().back().body, "1 file is kept in the queue.");
}

// Pieces hold up to 10,000 UTF-16 units, so a million letters make 100 pieces. The second text has
// 5,001 characters of two units, 10,002 in all: one piece of 5,000 characters (20,000 bytes) and
// one of a single character (4 bytes). Together that is 102 records. Both texts were queued before
// connecting and share one batch.
TEST_F(BatchTest, TextsAreCutIntoPiecesWithoutSplittingCharacters) {
  command(command::SendText{std::string(1'000'000, 'x')});
  std::string astral;
  for (int i = 0; i < 5'001; ++i) astral += "\xF0\x9F\x98\x80";  // two UTF-16 units each
  command(command::SendText{astral});
  connect();
  ASSERT_EQ(phone->sent(Keyword::BATCH).size(), 1u);
  from_phone(link::make_message(Keyword::GO, {offered_id()}));
  auto texts = phone->sent(Keyword::TEXT);
  ASSERT_EQ(texts.size(), 102u);
  EXPECT_THAT(texts[0].fields, ElementsAre(offered_id(), "0", "0", "100"));
  EXPECT_EQ(texts[100].field(3), "2");
  EXPECT_EQ(texts[100].body.size(), 5'000u * 4);
  EXPECT_EQ(texts[101].body.size(), 4u);
  from_phone(link::make_message(Keyword::DONE, {offered_id(), "0", "0", "success"}));
  EXPECT_EQ(events_of<event::Notify>().back().title, "Sent 2 messages to Phone");
}

// ---- receiving ----

struct TieCase {
  std::int64_t mine;
  // Holds a sign and not a batch number: above 0 the phone offers one more than this PC, below 0
  // one less, and 0 the same number. The real number is known only once the engine has made its
  // offer.
  std::int64_t theirs;
  bool phone_first;
};

class TieBreak : public BatchTest, public ::testing::WithParamInterface<TieCase> {};

// Both sides offer before either has answered. If the phone wins, it gets GO and this PC's file
// returns to the queue without a pause. If this PC wins, the phone gets BUSY with "sending" and
// the outgoing offer stays open.
TEST_P(TieBreak, TheLargerNumberGoesFirstAndEqualFavoursThisPc) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  const std::int64_t mine = phone->last(Keyword::BATCH)->signed_field(1).value();
  const std::int64_t theirs = GetParam().theirs == 0 ? mine : (GetParam().theirs > 0 ? mine + 1 : mine - 1);
  phone_offers("aaaaaa", theirs, 0, 0, 0, 1);
  if (GetParam().phone_first) {
    EXPECT_EQ(phone->last(Keyword::GO)->field(0), "aaaaaa");
    EXPECT_EQ(status().queued_files, 1u);
    EXPECT_FALSE(status().paused);
    EXPECT_EQ(status().transfer->direction, Direction::receiving);
  } else {
    EXPECT_THAT(phone->last(Keyword::BUSY)->fields, ElementsAre("aaaaaa", "sending"));
    EXPECT_EQ(status().transfer->direction, Direction::sending);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, TieBreak,
                         ::testing::Values(TieCase{0, 1, true}, TieCase{0, -1, false}, TieCase{0, 0, false}));

TEST_F(BatchTest, FreeSpaceExactlyEqualToTheNeedAccepts) {
  connect();
  // The need is the total plus the largest file plus space_margin. With exactly that much free the
  // offer is accepted, and with one byte less it is refused with both numbers. The cancel in
  // between ends the first batch, so the second offer is judged on space and not met as a clash.
  platform->set_free_space(1'000 + 600 + space_margin);
  phone_offers("100001", 5, 2, 1'000, 600, 0);
  EXPECT_TRUE(phone->last(Keyword::GO));
  command(command::CancelTransfer{});
  platform->set_free_space(1'000 + 600 + space_margin - 1);
  phone_offers("100002", 5, 2, 1'000, 600, 0);
  auto busy = phone->last(Keyword::BUSY);
  ASSERT_TRUE(busy);
  EXPECT_THAT(busy->fields, ElementsAre("100002", "no-space", std::to_string(1'600 + space_margin),
                                        std::to_string(1'600 + space_margin - 1)));
  EXPECT_EQ(events_of<event::Notify>().back().title.rfind("Not enough space for 1 KB from Phone", 0), 0u);
}

TEST_F(BatchTest, TextsOnlyGiveMessagesArrivedAndNoArrived) {
  connect();
  phone_offers("200000", 5, 0, 0, 0, 2);
  // The fields after the id are the text's index, the piece's index and the count of pieces.
  // Pieces come in mixed order. The third record claims 3 pieces for a text already known to have
  // 2, and the fourth names text 5 of a batch of 2, so both are ignored.
  from_phone(link::make_message(Keyword::TEXT, {"200000", "1", "0", "1"}, "second"));
  from_phone(link::make_message(Keyword::TEXT, {"200000", "0", "1", "2"}, " world"));
  from_phone(link::make_message(Keyword::TEXT, {"200000", "0", "0", "3"}, "ignored"));
  from_phone(link::make_message(Keyword::TEXT, {"200000", "5", "0", "1"}, "ignored"));
  EXPECT_TRUE(events_of<event::MessagesArrived>().empty());
  from_phone(link::make_message(Keyword::TEXT, {"200000", "0", "0", "2"}, "hello"));
  auto arrived = events_of<event::MessagesArrived>();
  ASSERT_EQ(arrived.size(), 1u);
  // The event waits for the last missing piece, and the texts are ordered by index: "second"
  // arrived first and still stands last.
  EXPECT_THAT(arrived[0].texts, ElementsAre("hello world", "second"));
  EXPECT_TRUE(events_of<event::Arrived>().empty());
  EXPECT_EQ(events_of<event::Notify>().back().click, ClickAction::open_messages);
  EXPECT_THAT(phone->last(Keyword::DONE)->fields, ElementsAre("200000", "0", "0", "success", "123456789"));
}

TEST_F(BatchTest, FilesAreSavedUnderSafeUniqueNamesWhetherCompleteBeforeOrAfterTheirDetails) {
  write_file(folder.path() / "photo.jpg", "old");
  connect();
  // The offer names 20 bytes while 15 arrive, and the batch still ends well: the count of files
  // finishes it, not the total.
  phone_offers("300000", 5, 4, 20, 5, 0);
  phone_file(11, 0, "", "photo.jpg", "one");
  // The ".." parts of a prefix are dropped, not followed, so this file lands directly in the
  // download folder and "Trip/../Sub" below becomes Trip/Sub.
  phone_file(12, 1, "../..", "a:b?.txt ", "two");
  phone_file(13, 2, "Trip/../Sub", "con.txt", "three");
  arrive(14, "four");  // complete before its details
  EXPECT_TRUE(phone->sent(Keyword::DONE).empty());
  // The part has been waiting without a name since it arrived. Its details now complete the fourth
  // file, and only then does DONE go out.
  from_phone(link::make_message(Keyword::FILE, {"14", "3", "4", "text/plain", "", "photo.jpg"}));
  EXPECT_EQ(read_file(folder.path() / "photo.jpg"), "old");
  EXPECT_EQ(read_file(folder.path() / "photo (1).jpg"), "one");
  EXPECT_EQ(read_file(folder.path() / "photo (2).jpg"), "four");
  EXPECT_EQ(read_file(folder.path() / "a_b_.txt"), "two");
  EXPECT_EQ(read_file(folder.path() / "Trip" / "Sub" / "_con.txt"), "three");
  EXPECT_THAT(phone->last(Keyword::DONE)->fields, ElementsAre("300000", "4", "0", "success", "123456789"));
  auto arrived = events_of<event::Arrived>();
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].path, folder.path());
  EXPECT_EQ(events_of<event::Notify>().back().title, "Received 4 files from Phone");
  EXPECT_FALSE(fs::exists(folder.path() / incoming_folder_name));
  // One FileDone per saved file, in the order they were saved.
  std::vector<std::uint64_t> sizes;
  for (const auto& done : events_of<event::FileDone>()) {
    EXPECT_EQ(done.direction, Direction::receiving);
    sizes.push_back(done.size);
  }
  EXPECT_THAT(sizes, ElementsAre(3u, 3u, 5u, 4u));
}

TEST_F(BatchTest, AFolderWhoseNameAFileHoldsGoesUnderTheNextFreeName) {
  write_file(folder.path() / "Camera", "a file");
  connect();
  phone_offers("310000", 5, 5, 20, 5, 0);
  // Camera is taken by a file, so the folder becomes "Camera (1)", and the batch remembers that
  // choice: the second picture goes there too and not into a "Camera (2)". The later file named
  // Camera finds both names taken and gets the number 2.
  phone_file(11, 0, "Camera", "IMG_1.jpg", "one");
  phone_file(12, 1, "Camera", "IMG_2.jpg", "two");
  phone_file(13, 2, "", "Trip", "three");  // named like the next file's folder
  phone_file(14, 3, "Trip/Day", "IMG_3.jpg", "four");
  from_phone(link::make_message(Keyword::DIR, {"310000", "Trip/Night"}));
  phone_file(15, 4, "", "Camera", "five");
  EXPECT_EQ(read_file(folder.path() / "Camera"), "a file");
  EXPECT_EQ(read_file(folder.path() / "Camera (1)" / "IMG_1.jpg"), "one");
  EXPECT_EQ(read_file(folder.path() / "Camera (1)" / "IMG_2.jpg"), "two");
  EXPECT_EQ(read_file(folder.path() / "Trip"), "three");
  EXPECT_EQ(read_file(folder.path() / "Trip (1)" / "Day" / "IMG_3.jpg"), "four");
  EXPECT_TRUE(fs::is_directory(folder.path() / "Trip (1)" / "Night"));
  EXPECT_EQ(read_file(folder.path() / "Camera (2)"), "five");
  EXPECT_THAT(phone->last(Keyword::DONE)->fields, ElementsAre("310000", "5", "0", "success", "123456789"));
}

TEST_F(BatchTest, FilesThatCannotBeSavedCountOnceAsFailedAndTheBatchGoesOn) {
  connect();
  // With twice max_files_arriving failures, files that kept their place after failing would run
  // past that bound before the last one comes.
  const int failing = 2 * static_cast<int>(max_files_arriving);
  phone_offers("320000", 5, failing + 1, 100, 5, 0);
  // A folder name of 300 characters is longer than common file systems take for one part of a
  // path, so making the folder fails. The link ids start at 100, which keeps them clear of the 99
  // used for the good file.
  for (int i = 0; i < failing; ++i) phone_file(100 + i, i, std::string(300, 'f'), "x.txt", "x");
  EXPECT_FALSE(phone->last(Keyword::CANCEL));
  phone_file(99, failing, "", "last.txt", "last");
  EXPECT_EQ(read_file(folder.path() / "last.txt"), "last");
  EXPECT_THAT(phone->last(Keyword::DONE)->fields,
              ElementsAre("320000", "1", std::to_string(failing), "partial", "123456789"));
  EXPECT_EQ(count_logs("couldn't be saved"), failing);
}

// The second photo takes number 1, which is then deleted. The third goes on from there, finds 2
// taken and becomes 3, and the fourth becomes 4. Starting again from 1 for each file would fill
// the gap and make a long run of equal names slow.
TEST_F(BatchTest, ManyFilesOfOneNameCarryOnFromTheLastNumber) {
  write_file(folder.path() / "photo (2).jpg", "in the way");
  connect();
  phone_offers("330000", 5, 4, 20, 5, 0);
  phone_file(11, 0, "", "photo.jpg", "0");
  phone_file(12, 1, "", "photo.jpg", "1");
  fs::remove(folder.path() / "photo (1).jpg");  // a number freed behind the batch is not gone back to
  phone_file(13, 2, "", "photo.jpg", "2");
  phone_file(14, 3, "", "photo.jpg", "3");
  EXPECT_EQ(read_file(folder.path() / "photo.jpg"), "0");
  EXPECT_FALSE(fs::exists(folder.path() / "photo (1).jpg"));
  EXPECT_EQ(read_file(folder.path() / "photo (3).jpg"), "2");
  EXPECT_EQ(read_file(folder.path() / "photo (4).jpg"), "3");
}

TEST_F(BatchTest, AFileIndexPastThirtyTwoBitsIsKeptWhole) {
  connect();
  // 2^32 + 1 files: the index 2^32 fits the batch and is not file 0.
  from_phone(link::make_message(Keyword::BATCH, {"340000", "5", "4294967297", "10", "5", "0"}));
  from_phone(link::make_message(Keyword::FILE, {"21", "4294967296", "1", "text/plain", "", "a.txt"}));
  arrive(21, "a");
  from_phone(link::make_message(Keyword::FILE, {"22", "4294967297", "1", "text/plain", "", "b.txt"}));
  EXPECT_THAT(phone->canceled, ElementsAre(22));
  from_phone(link::make_message(Keyword::RESUME, {"340000"}));
  EXPECT_THAT(phone->last(Keyword::RESUMEOK)->fields, ElementsAre("340000", "0", "0", "1"));
  EXPECT_EQ(read_file(folder.path() / "a.txt"), "a");
}

TEST_F(BatchTest, ALongBatchIdIsAMalformedRecordAndIsNotEchoedBack) {
  connect();
  // 64 characters is the longest id accepted. It gets the RESUMENO due to an unknown batch, while
  // one more character makes the record malformed: it is logged and gets no answer at all.
  const std::string longest(64, 'a');
  from_phone(link::make_message(Keyword::RESUME, {longest}));
  from_phone(link::make_message(Keyword::RESUME, {longest + "a"}));
  from_phone(link::make_message(Keyword::BATCH, {std::string(1'000'000, 'b'), "1", "1", "1", "1", "0"}));
  const auto answers = phone->sent(Keyword::RESUMENO);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].field(0), longest);
  EXPECT_FALSE(phone->last(Keyword::GO));
  EXPECT_FALSE(phone->last(Keyword::BUSY));
  EXPECT_EQ(count_logs("with a batch id of"), 2);
}

TEST_F(BatchTest, ASkipOrFileForAFileAlreadyCountedOrOutsideTheBatchIsRefused) {
  connect();
  phone_offers("350000", 5, 3, 20, 5, 0);
  phone_file(11, 0, "", "a.txt", "a");
  from_phone(link::make_message(Keyword::SKIP, {"0", "1", "a.txt"}));   // saved already
  from_phone(link::make_message(Keyword::SKIP, {"3", "1", "d.txt"}));   // past the batch
  from_phone(link::make_message(Keyword::SKIP, {"x", "1", "e.txt"}));   // no index
  from_phone(link::make_message(Keyword::SKIP, {"1", "1", "b.txt"}));
  from_phone(link::make_message(Keyword::SKIP, {"1", "1", "b.txt"}));   // skipped already
  from_phone(link::make_message(Keyword::FILE, {"12", "0", "1", "text/plain", "", "a.txt"}));  // saved already
  EXPECT_THAT(phone->canceled, ElementsAre(12));
  EXPECT_FALSE(phone->last(Keyword::DONE)) << "nothing was counted twice";
  // Several refused SKIP records share one log line. The FILE log line counts from 1, so index 0
  // appears there as FILE 1.
  EXPECT_EQ(count_logs("The phone skipped a file this batch isn't waiting for; ignored"), 1);
  EXPECT_EQ(count_logs("FILE 1 was announced again; ignored"), 1);
  phone_file(13, 2, "", "c.txt", "c");
  // Files 0 and 2 were saved and file 1 was skipped. A skipped file helps to finish the batch but
  // counts neither as saved nor as failed.
  EXPECT_THAT(phone->last(Keyword::DONE)->fields, ElementsAre("350000", "2", "0", "success", "123456789"));
}

TEST_F(BatchTest, AFolderPrefixDeeperThanAnyPathIsRefusedAndOneJustWithinIsMade) {
  std::string deepest;
  // Ends in a slash, which adds no level because empty parts are dropped. The second case appends
  // one more "a" and so goes exactly one level too deep.
  for (std::size_t level = 0; level < max_folder_levels; ++level) deepest += "a/";
  std::string wide;  // few bytes per unit: within the byte bound, past the units
  for (int i = 0; i < 20'000; ++i) wide += "\xC3\xA9";
  const struct {
    std::string prefix;
    bool saved;
  } cases[] = {{deepest, true}, {deepest + "a", false}, {wide + "/" + wide, false}};
  connect();
  int batch = 0;
  for (const auto& c : cases) {
    const std::string id = "36000" + std::to_string(batch++);
    phone_offers(id, 5, 1, 1, 1, 0);
    phone_file(20 + batch, 0, c.prefix, "x.txt", "x");
    // A batch whose only file fails ends as "transfer-failed". "partial" is for batches where at
    // least one other file was saved.
    EXPECT_EQ(phone->last(Keyword::DONE)->field(3), c.saved ? "success" : "transfer-failed") << batch;
  }
  fs::path made = folder.path();
  for (std::size_t level = 0; level < max_folder_levels; ++level) made /= "a";
  EXPECT_EQ(read_file(made / "x.txt"), "x");
}

// A received folder or file of that name gets a leading underscore, so it can't mix with the parts
// still arriving or vanish when the incoming folder is removed. The comparison ignores case.
TEST_F(BatchTest, NothingIsSavedUnderTheIncomingFoldersName) {
  connect();
  phone_offers("300001", 5, 1, 1, 1, 0);
  phone_file(16, 0, ".quillimar-incoming/x", "b.txt", "b");
  EXPECT_EQ(read_file(folder.path() / "_.quillimar-incoming" / "x" / "b.txt"), "b");
  fs::remove_all(folder.path() / "_.quillimar-incoming");  // names differing in case only are one on Windows
  phone_offers("300002", 5, 1, 1, 1, 0);
  phone_file(15, 0, "", ".Quillimar-Incoming", "a");
  EXPECT_EQ(read_file(folder.path() / "_.Quillimar-Incoming"), "a");
}

TEST_F(BatchTest, AFileThatStartsAfterItsFirstByteStopsTheBatch) {
  connect();
  phone_offers("400000", 5, 1, 10, 10, 0);
  // The last field says the file starts at byte 4, but no earlier bytes of it were received in
  // this batch. Its beginning would be missing, so the whole batch stops. Nothing was saved, so a
  // click on the notice leads nowhere.
  from_phone(link::make_message(Keyword::FILE, {"21", "0", "10", "text/plain", "", "x.txt", "4"}));
  EXPECT_THAT(phone->last(Keyword::CANCEL)->fields, ElementsAre("400000", "transfer-failed"));
  EXPECT_EQ(phone->last(Keyword::DONE)->field(3), "transfer-failed");
  EXPECT_EQ(events_of<event::Notify>().back().click, ClickAction::none);
}

TEST_F(BatchTest, ReceivingStopsAfterThirtySecondsOfSilence) {
  connect();
  phone_offers("500000", 5, 2, 10, 5, 0);
  phone_file(31, 0, "", "a.txt", "12345");
  // The silence is counted from the last thing that arrived, and exactly 30 seconds is still
  // allowed. DONE then tells of 1 saved file and 0 failed ones: a file that never came isn't
  // counted as failed. As one was saved, the notice opens the download folder.
  advance(std::chrono::seconds(30));
  EXPECT_FALSE(phone->last(Keyword::CANCEL));
  advance(std::chrono::seconds(1));
  EXPECT_THAT(phone->last(Keyword::CANCEL)->fields, ElementsAre("500000", "stalled"));
  EXPECT_THAT(phone->last(Keyword::DONE)->fields, ElementsAre("500000", "1", "0", "stalled", "123456789"));
  EXPECT_EQ(events_of<event::Notify>().back().click, ClickAction::open_download_folder);
}

TEST_F(BatchTest, SkippedFilesCountAsDoneAndUnreadableDetailsAreIgnored) {
  connect();
  phone_offers("600000", 5, 2, 10, 5, 0);
  // The literal is split because a hex escape takes in as many hex digits as follow: "\x1F1" would
  // be read as one character. The record has two fields where the details need more, so it is
  // ignored and the batch stays open.
  from_phone("FILE\x1F" "1\x1F" "0");
  EXPECT_EQ(count_logs("Unreadable file details"), 1);
  from_phone(link::make_message(Keyword::SKIP, {"0", "5", "lost.txt"}));
  phone_file(41, 1, "", "b.txt", "12345");
  EXPECT_THAT(phone->last(Keyword::DONE)->fields, ElementsAre("600000", "1", "0", "success", "123456789"));
}

TEST_F(BatchTest, APhoneCancelAfterEverythingWasHandedOverIsStillTold) {
  write_file(sources / "a.txt", "a");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  const std::string id = offered_id();
  from_phone(link::make_message(Keyword::GO, {id}));
  finish_files();
  // The last file has left this PC, but the batch is open until the phone's DONE. A cancel in that
  // gap must still reach the user and must close the batch, or the next offer would wait for a
  // DONE that never comes.
  from_phone(link::make_message(Keyword::CANCEL, {id, "no-space-during"}));
  EXPECT_EQ(events_of<event::Notify>().back().title, "There isn't enough space on Phone");
  write_file(sources / "b.txt", "b");
  command(command::SendPaths{{sources / "b.txt"}});
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 2u) << "the next batch is not held back";
}

// The free space is read when the failure is reported, and an empty value means that it is
// unknown. The code is what CANCEL and DONE are expected to carry.
struct FailCase {
  link::FileKind kind;
  std::optional<std::uint64_t> free;
  const char* code;
  bool cancel_sent;
};

class ReceiveFailure : public BatchTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReceiveFailure, StopsWithItsCode) {
  connect();
  phone_offers("700000", 5, 1, 10, 10, 0);
  from_phone(link::make_message(Keyword::FILE, {"51", "0", "10", "text/plain", "", "x.txt"}));
  // Set after the offer was accepted, so that it bears on the cause of the failure and not on the
  // answer to the offer.
  platform->set_free_space(GetParam().free);
  report(link::FileIn{51, 3, 10, GetParam().kind, {}});
  auto cancel = phone->last(Keyword::CANCEL);
  EXPECT_EQ(cancel.has_value(), GetParam().cancel_sent);
  if (cancel) {
    EXPECT_THAT(cancel->fields, ElementsAre("700000", GetParam().code));
  }
  EXPECT_EQ(phone->last(Keyword::DONE)->field(3), GetParam().code);
  EXPECT_THAT(phone->canceled, ElementsAre(51));
}

// The first two cases sit on either side of the limit: one byte below 60,000,000 blames the space,
// exactly that much does not, and neither does an unknown amount. A transfer that was canceled
// ends with DONE alone, without a CANCEL.
INSTANTIATE_TEST_SUITE_P(
    Causes, ReceiveFailure,
    ::testing::Values(FailCase{link::FileKind::Failed, 59'999'999, "no-space-during", true},
                      FailCase{link::FileKind::Failed, 60'000'000, "transfer-failed", true},
                      FailCase{link::FileKind::Failed, std::nullopt, "transfer-failed", true},
                      FailCase{link::FileKind::Canceled, std::nullopt, "transfer-canceled", false}));

TEST_F(BatchTest, APhoneThatNeverComesBackLeavesTheOutgoingFilesQueuedAndStopsTheIncomingBatch) {
  write_file(sources / "a.txt", "a");
  write_file(sources / "b.txt", "b");
  connect();
  phone_offers("800000", 5, 2, 2, 1, 0);
  phone_file(61, 0, "", "first.txt", "1");
  command(command::SendPaths{{sources / "a.txt", sources / "b.txt"}});
  EXPECT_TRUE(phone->sent(Keyword::BATCH).empty()) << "no offer while receiving";
  // Taken before the link closes, so the later check shows that neither the stopped incoming batch
  // nor the queued files put a record on the dead link.
  const std::size_t messages = phone->messages.size();
  report(link::Closed{"gone"});
  EXPECT_EQ(engine->phase(), Phase::Reconnecting);
  // While reconnecting, both batches are kept. Once reconnect_give_up has passed, the incoming one
  // is stopped and its parts are removed, while the file already saved and the outgoing queue
  // stay.
  advance(reconnect_give_up + std::chrono::seconds(1));
  EXPECT_EQ(engine->phase(), Phase::Idle);
  EXPECT_EQ(phone->messages.size(), messages) << "nothing is sent on a lost link";
  EXPECT_EQ(status().queued_files, 2u);
  auto stopped = events_of<event::Notify>();
  ASSERT_GE(stopped.size(), 2u);
  // The notice about the stopped batch is the last but one, as another follows it. Comparing
  // rfind(…, 0) with 0 checks only how the title begins.
  EXPECT_EQ(stopped[stopped.size() - 2].title.rfind("Receiving from Phone stopped after 1 of 2 files", 0), 0u);
  EXPECT_FALSE(fs::exists(folder.path() / incoming_folder_name));
  EXPECT_EQ(read_file(folder.path() / "first.txt"), "1");
}

TEST_F(BatchTest, ADoneThatOvertakesTheLastFilesReportStillSumsUpTheBatch) {
  write_file(sources / "a.txt", "a");
  write_file(sources / "b.txt", "b");
  connect();
  command(command::SendPaths{{sources / "a.txt"}});
  const std::string id = offered_id();
  from_phone(link::make_message(Keyword::GO, {id}));
  // The phone's DONE gets ahead of the link's report that the file has gone out. The engine has to
  // hold the answer until that report comes: summing up now would be too early, and forgetting it
  // would leave the batch open for good.
  from_phone(link::make_message(Keyword::DONE, {id, "1", "0", "success"}));
  // back() on an empty list is undefined, so the empty case is tested first.
  EXPECT_TRUE(notify_titles().empty() || notify_titles().back() != "Sent 1 file to Phone");
  finish_files();
  EXPECT_EQ(notify_titles().back(), "Sent 1 file to Phone");
  command(command::SendPaths{{sources / "b.txt"}});
  EXPECT_EQ(phone->sent(Keyword::BATCH).size(), 2u) << "nothing waits for a DONE that already came";
}

TEST_F(BatchTest, TheIncomingFolderIsEmptiedAtStart) {
  // Stands for a part left by an earlier run. No batch can claim it after a start, so the whole
  // folder goes.
  write_file(folder.path() / incoming_folder_name / "in-1-5.part", "left over");
  start();
  EXPECT_FALSE(fs::exists(folder.path() / incoming_folder_name));
}

// ---- safe names ----

struct NameCase {
  const char* given;
  const char* safe;
};

class SafePart : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafePart, Rules) { EXPECT_EQ(safe_part(GetParam().given), GetParam().safe); }

// A device name counts up to the first dot and in either case, so con.tar.gz gets an underscore
// while COM10 and CONSOLE do not. Characters that Windows forbids, control characters and marks
// that turn the reading direction become one underscore each. Dots and spaces at the end are cut,
// and a name with nothing left becomes "file".
INSTANTIATE_TEST_SUITE_P(
    Table, SafePart,
    ::testing::Values(NameCase{"con.txt", "_con.txt"}, NameCase{"con.tar.gz", "_con.tar.gz"},
                      NameCase{"LPT1", "_LPT1"}, NameCase{"COM0.log", "_COM0.log"}, NameCase{"prn", "_prn"},
                      NameCase{"Aux.x", "_Aux.x"}, NameCase{"nul", "_nul"}, NameCase{"COM10.txt", "COM10.txt"},
                      NameCase{"CONSOLE.txt", "CONSOLE.txt"}, NameCase{"a:b?.txt ", "a_b_.txt"},
                      NameCase{"...", "file"}, NameCase{" . . ", "file"}, NameCase{"", "file"},
                      NameCase{"a\\b.txt", "a_b.txt"}, NameCase{"a/b.txt", "a_b.txt"}, NameCase{"..", "file"},
                      NameCase{"x\x01y\x7F\xC2\x85z", "x_y__z"}, NameCase{"<>|\"*", "_____"},
                      NameCase{"name. . ", "name"}, NameCase{"photo.jpg", "photo.jpg"},
                      NameCase{"photo\xE2\x80\xAEgpj.exe", "photo_gpj.exe"}, NameCase{"a\xE2\x81\xA6" "b", "a_b"},
                      // Superscript digits are device numbers, and spaces before the dot are dropped.
                      NameCase{"COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"}, NameCase{"lpt\xC2\xB2", "_lpt\xC2\xB2"},
                      NameCase{"COM\xC2\xB3", "_COM\xC2\xB3"}, NameCase{"COM\xE2\x81\xB4.txt", "COM\xE2\x81\xB4.txt"},
                      NameCase{"nul .txt", "_nul .txt"}, NameCase{"CON .tar.gz", "_CON .tar.gz"},
                      NameCase{"aux  .md", "_aux  .md"}, NameCase{"nul x.txt", "nul x.txt"},
                      NameCase{"CONIN$", "_CONIN$"}, NameCase{"conout$.log", "_conout$.log"}));

TEST(SafeParts, DotsAndEmptyPartsAreDropped) {
  EXPECT_TRUE(safe_parts("../..").empty());
  // A part of dots or spaces is left out here, where safe_part() would call it "file". So "/a/./
  // /b:c/../" keeps just "a" and "b:c", and the latter becomes "b_c". A prefix of nothing but ".."
  // gives an empty list, which means the download folder itself.
  EXPECT_THAT(safe_parts("/a/./ /b:c/../"), ElementsAre("a", "b_c"));
  EXPECT_THAT(safe_parts("COM\xC2\xB9/nul .d/CON "), ElementsAre("_COM\xC2\xB9", "_nul .d", "_CON"));
}

struct ShortCase {
  std::string given;
  std::size_t max_bytes;
  std::string shortened;
};

class ShortenedName : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortenedName, KeepsTheExtensionAndWholeCharacters) {
  EXPECT_EQ(shortened_name(GetParam().given, GetParam().max_bytes), GetParam().shortened);
}

// The limit counts UTF-8 bytes. 44 bytes cut to 32 leave 28 for the stem before ".txt". With a
// limit of 9, 5 remain for the stem, which fits two characters of 2 bytes and gives 8. An
// extension longer than the limit is cut like the rest, and a space left at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortenedName,
    ::testing::Values(ShortCase{"short.txt", 32, "short.txt"},
                      ShortCase{std::string(40, 'a') + ".txt", 32, std::string(28, 'a') + ".txt"},
                      ShortCase{"\xC3\xA9\xC3\xA9\xC3\xA9.txt", 9, "\xC3\xA9\xC3\xA9.txt"},  // no half character
                      ShortCase{"a." + std::string(40, 'e'), 32, "a." + std::string(30, 'e')},  // no room for it
                      ShortCase{"abcd efgh", 5, "abcd"}));

TEST(IndexSet, KeepsRunsSoABatchDoneInOrderIsOneEntry) {
  IndexSet done;
  for (std::uint64_t i = 0; i < 10'000; ++i) done.insert(i);
  EXPECT_EQ(done.runs(), 1u);
  EXPECT_EQ(done.first_missing(), 10'000u);
  IndexSet gaps;
  for (std::uint64_t i : {5u, 2u, 0u, 3u}) gaps.insert(i);
  EXPECT_EQ(gaps.runs(), 3u);  // 0, 2-3, 5
  EXPECT_EQ(gaps.first_missing(), 1u);
  // 1 joins 0 with 2-3, and 4 then joins 0-3 with 5, so a single run 0-5 remains and the first gap
  // is 6.
  gaps.insert(1);
  gaps.insert(4);
  EXPECT_EQ(gaps.runs(), 1u);
  EXPECT_EQ(gaps.first_missing(), 6u);
  EXPECT_TRUE(gaps.contains(4));
  EXPECT_FALSE(gaps.contains(6));
  IndexSet far;
  // 2^32 has to stay apart from 0, which it would become in 32 bits.
  far.insert(4'294'967'296u);
  EXPECT_EQ(far.first_missing(), 0u);
  EXPECT_FALSE(far.contains(0));
}

// The number goes before the last dot, so only ".gz" counts as the extension of archive.tar.gz. A
// dot at the very start begins no extension, so .profile gets its number at the end, as does a
// name without a dot.
TEST(NumberedName, StemAndExtension) {
  EXPECT_EQ(numbered_name("photo.jpg", 1), "photo (1).jpg");
  EXPECT_EQ(numbered_name("photo.jpg", 2), "photo (2).jpg");
  EXPECT_EQ(numbered_name("archive.tar.gz", 1), "archive.tar (1).gz");
  EXPECT_EQ(numbered_name(".profile", 1), ".profile (1)");
  EXPECT_EQ(numbered_name("README", 3), "README (3)");
}

}  // namespace
}  // namespace quillimar::engine
