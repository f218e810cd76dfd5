/*
 * Runs two complete engines against each other and checks what arrives on disk and in messages.
 * Each test queues its work first and calls connect afterwards, so the batches are offered when
 * the session begins. Progress is followed through status, events and log lines, because the
 * engines work on their own while the test waits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/crypto/crypto.h"
#include "core/engine/engine.h"
#include "support/files.h"
#include "support/running_engine.h"
#include "support/temp_dir.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using testing::RunningEngine;
using testing::digests_under;
using testing::pseudo_random_content;
using testing::write_file;

// A name the receiver must make safe. Windows itself refuses ':' and '?' in a name, so there
// the sending side can only have a name that is already safe.
#ifdef _WIN32
const std::string odd_name = "odd name.txt";
const std::string odd_name_saved = odd_name;
#else
const std::string odd_name = "odd:name?.txt";
const std::string odd_name_saved = "odd_name_.txt";
#endif

class TwoEnginesMoveBatches : public ::testing::Test {
 protected:
  void SetUp() override {
  }
  // Queues on both sides before they pair, so every batch is offered as the session begins.
  void connect() {
    a_side.send(command::ShowCode{});
    // The link exists only once the status reports it, so the other side can't be given the code
    // before that.
    auto shown = a_side.wait_for_status([](const StatusSnapshot& s) { return s.code_link.has_value(); });
    ASSERT_TRUE(shown);
    b_side.send(command::UseCode{*shown->code_link});
    auto connected = [](const StatusSnapshot& s) { return s.phase == Phase::Connected; };
    ASSERT_TRUE(a_side.wait_for_status(connected));
    ASSERT_TRUE(b_side.wait_for_status(connected));
  }
  // A tree of files: nested folders, an empty one, a name unsafe on Windows, a large file.
  void make_tree(const fs::path& root, unsigned seed) {
    write_file(root / "Album" / "one.jpg", pseudo_random_content(100'000, seed));
    write_file(root / "Album" / "Inner" / "Deeper" / "two.bin", pseudo_random_content(3'000'000, seed + 1));
    write_file(root / "Album" / "Inner" / "zero.txt", "");
    fs::create_directories(root / "Album" / "Inner" / "Nothing here");
    // Its removal after queueing leads the sender to a file it has listed but can't open.
    write_file(root / "Album" / "vanishes.txt", "soon gone");
    write_file(root / odd_name, pseudo_random_content(777, seed + 2));
  }

  // Declared before the engines so that it is destroyed after them, while their download folders
  // lie inside it.
  testing::TempDir folder;
  RunningEngine a_side{"PC A", folder.path() / "a-downloads"};
  RunningEngine b_side{"PC B", folder.path() / "b-downloads"};
};

TEST_F(TwoEnginesMoveBatches, FilesFoldersAndTextsArriveIntactBothWays) {
  const fs::path a_source = folder.path() / "a-source";
  const fs::path b_source = folder.path() / "b-source";
  make_tree(a_source, 1);
  // The seeds 100 to 102 don't overlap with 1 to 3, so a file that ended up on the wrong side
  // would show in the digests.
  make_tree(b_source, 100);
  std::string long_text;
  for (int i = 0; i < 1'000'000; ++i) long_text += static_cast<char>('a' + i % 26);
  for (auto* side : {&a_side, &b_side}) {
    const fs::path source = side == &a_side ? a_source : b_source;
    side->send(command::SendPaths{{source / "Album", source / odd_name}});
    side->send(command::SendText{"short note from " + source.filename().string()});
    side->send(command::SendText{long_text});
    // Four files in Album and the odd one make five. The wait must come before the removal, or the
    // vanishing file might never be queued.
    ASSERT_TRUE(side->wait_for_log("Queued 5 file(s)"));
    fs::remove(source / "Album" / "vanishes.txt");
  }
  connect();

  for (auto [sender, receiver, source, downloads] :
       {std::tuple{&a_side, &b_side, a_source, folder.path() / "b-downloads"},
        std::tuple{&b_side, &a_side, b_source, folder.path() / "a-downloads"}}) {
    auto texts = receiver->wait_for_event<event::MessagesArrived>([](const auto&) { return true; },
                                                                   std::chrono::seconds(60));
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->texts.size(), 2u);
    EXPECT_EQ(texts->texts[0], "short note from " + source.filename().string());
    EXPECT_EQ(texts->texts[1], long_text);
    // The folders are compared only after the sender reports the batch finished; before that,
    // files could still be on their way.
    ASSERT_TRUE(sender->wait_for_log("finished batch", std::chrono::seconds(60)));
    EXPECT_TRUE(sender->wait_for_log("can't be opened; skipped"));
    EXPECT_TRUE(receiver->wait_for_log("; skipped"));

    // Taken after the removal, so the vanished file is not expected on the other side.
    std::map<std::string, std::string> expected = digests_under(source);
    // The content is saved before the erase because both names are the same on Windows, where
    // erasing last would lose the entry.
    const std::string odd_content = expected[odd_name];
    expected.erase(odd_name);
    expected[odd_name_saved] = odd_content;
    EXPECT_EQ(digests_under(downloads), expected);
    EXPECT_TRUE(fs::is_directory(downloads / "Album" / "Inner" / "Nothing here"));
    EXPECT_FALSE(fs::exists(downloads / incoming_folder_name));
  }
}

TEST_F(TwoEnginesMoveBatches, APeerWithoutSpaceSaysBusyNoSpace) {
  // The file has only 1,000 bytes and would fit, so the refusal shows that the receiver wants more
  // room than the batch itself needs.
  b_side.platform->set_free_space(10'000'000);
  write_file(folder.path() / "big.bin", std::string(1'000, 'x'));
  a_side.send(command::SendPaths{{folder.path() / "big.bin"}});
  connect();
  EXPECT_TRUE(a_side.wait_for_log("\"PC B\" said busy (no-space)"));
  EXPECT_TRUE(b_side.wait_for_log("Said no space"));
  // The refused file must stay queued while the sender pauses, not be dropped.
  auto kept = a_side.wait_for_status([](const StatusSnapshot& s) { return s.paused && s.queued_files == 1; });
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace quillimar::engine
