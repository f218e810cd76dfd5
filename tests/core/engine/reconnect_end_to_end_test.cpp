#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "core/crypto/crypto.h"
#include "core/engine/engine.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "support/cutting_relay.h"
#include "support/fault_proxy.h"
#include "support/files.h"
#include "support/running_engine.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RunningEngine;
using testing::digest_of;
using testing::digests_under;
using testing::pseudo_random_content;
using testing::write_file;

// The side that shows the code (a) and the side that uses it (b) talk through a relay that
// drops the connection when a test says so.
class TwoEnginesSurviveDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto* side : {&a_side, &b_side}) side->platform->set_free_space(std::uint64_t{100'000'000'000});
  }
  void connect_through_relay() {
    a_side.send(command::ShowCode{});
    auto shown = a_side.wait_for_status([](const StatusSnapshot& s) { return s.code_link.has_value(); });
    ASSERT_TRUE(shown);
    auto code = qr::usable_code_from_text(*shown->code_link);
    ASSERT_TRUE(code);
    shown_code = code->info;
    relay = std::make_unique<testing::CuttingRelay>(shown_code.port);
    qr::CodeInfo through_relay = shown_code;
    through_relay.port = relay->port();
    b_side.send(command::UseCode{qr::build_code_link(through_relay)});
    auto connected = [](const StatusSnapshot& s) { return s.phase == Phase::Connected; };
    ASSERT_TRUE(a_side.wait_for_status(connected));
    ASSERT_TRUE(b_side.wait_for_status(connected));
    // The phone holds the session key once the showing side heard QRSESSIONOK.
    ASSERT_TRUE(a_side.wait_for_log("the phone confirmed this session's key"));
  }

  testing::TempDir folder;
  RunningEngine a_side{"PC A", folder.path() / "a-downloads"};
  RunningEngine b_side{"PC B", folder.path() / "b-downloads"};
  qr::CodeInfo shown_code;
  std::unique_ptr<testing::CuttingRelay> relay;
};

TEST_F(TwoEnginesSurviveDrops, BatchesEachWayCarryOnAfterThreeCutsAndArriveIntact) {
  constexpr int files = 12;
  constexpr std::size_t file_size = 25'000'000;
  for (auto* side : {&a_side, &b_side}) {
    const fs::path source = folder.path() / (side == &a_side ? "a-source" : "b-source");
    // Seeds run from 0 to 11 for a_side and from 100 to 111 for b_side, so no two files share a
    // seed and a mixed-up file shows in the digests.
    for (int i = 0; i < files; ++i) {
      write_file(source / ("part " + std::to_string(i) + ".bin"),
                 pseudo_random_content(file_size, static_cast<std::uint32_t>(i + (side == &a_side ? 0 : 100))));
    }
    side->send(command::SendPaths{{source}});
  }
  connect_through_relay();

  // The cut points differ from run to run, and the trace names the distance so a failure can be
  // tied to it. Three distances of at most 150,000,000 make 450,000,000, less than the 600,000,000
  // bytes of the two batches together.
  std::random_device seeds;
  std::mt19937 random(seeds());
  std::uniform_int_distribution<std::uint64_t> distance(20'000'000, 150'000'000);
  for (int cut = 1; cut <= 3; ++cut) {
    const std::uint64_t after = distance(random);
    SCOPED_TRACE("cut " + std::to_string(cut) + " after " + std::to_string(after) + " more bytes");
    relay->cut_after(after);
    // The wanted number of lines grows with each cut, so the line left by cut 1 cannot satisfy cut
    // 2. Both sides must be back before the next cut is set.
    ASSERT_TRUE(b_side.wait_for_logs("RECONNECTED after", cut, 60s));
    ASSERT_TRUE(a_side.wait_for_logs("RECONNECTED after", cut, 30s));
  }

  for (auto [sender, receiver, source, downloads] :
       {std::tuple{&a_side, &b_side, folder.path() / "a-source", folder.path() / "b-downloads" / "a-source"},
        std::tuple{&b_side, &a_side, folder.path() / "b-source", folder.path() / "a-downloads" / "b-source"}}) {
    // The folders are compared only after the sender's closing notice; before it, files could
    // still be arriving.
    ASSERT_TRUE(sender->wait_for_event<event::Notify>(
        [](const event::Notify& n) { return n.title.starts_with("Sent 12 files"); }, 120s));
    EXPECT_EQ(digests_under(downloads), digests_under(source));
  }
  // One first connection plus one after each of three cuts makes 4; attempts that fail on the way
  // may add more.
  EXPECT_GE(relay->connections(), 4);
}

TEST_F(TwoEnginesSurviveDrops, ADeviceWithTheCodeButNotTheSessionKeyIsTurnedAwayWhileThePhoneResumes) {
  connect_through_relay();
  ASSERT_TRUE(a_side.wait_for_log("the phone confirmed this session's key"));

  testing::TempDir impostor_folder;
  // Knows the code's secret but carries no session over, and goes straight to a_side so the
  // relay's link is left alone.
  testing::ScriptedPeer impostor(testing::connect_loopback(shown_code.port),
                                 {link::Role::scanning, shown_code.code_secret, "Impostor", impostor_folder.path()});
  const link::CheckResult result = impostor.run_check();
  EXPECT_NE(result.kind, link::CheckResult::Kind::passed);
  EXPECT_TRUE(a_side.wait_for_log("tried to take over; turned it away"));
  // The real session's link stays: a text still crosses it, and neither side lost it.
  a_side.send(command::SendText{"still here"});
  EXPECT_TRUE(b_side.wait_for_event<event::MessagesArrived>(
      [](const event::MessagesArrived& m) { return m.texts == std::vector<std::string>{"still here"}; }, 30s));
  // This has to come before the cut below, because a real loss writes that same log line.
  for (RunningEngine* side : {&a_side, &b_side})
    for (const std::string& line : side->logs()) EXPECT_EQ(line.find("Lost \""), std::string::npos) << line;

  relay->cut();
  EXPECT_TRUE(b_side.wait_for_log("RECONNECTED after", 30s));
  EXPECT_TRUE(a_side.wait_for_log("RECONNECTED after", 30s));
}

// A phone, played by a scripted peer, drops in the middle of its batch, comes back on a new
// link proving the session key, carries on with RESUME, and leaves with BYE.
TEST(APhoneThatDrops, ComesBackCarriesOnItsBatchAndSaysGoodbye) {
  testing::TempDir folder;
  const fs::path one = folder.path() / "phone" / "one.bin";
  const fs::path two = folder.path() / "phone" / "two.bin";
  write_file(one, pseudo_random_content(1'000'000, 1));
  write_file(two, pseudo_random_content(3'000'000, 2));
  RunningEngine pc{"PC", folder.path() / "downloads"};
  pc.send(command::ShowCode{});
  auto shown = pc.wait_for_status([](const StatusSnapshot& s) { return s.code_link.has_value(); });
  ASSERT_TRUE(shown);
  const qr::CodeInfo code = qr::usable_code_from_text(*shown->code_link)->info;
  auto file_header = [](std::int64_t id, int index, const fs::path& p) {
    return link::make_message(link::Keyword::FILE, {std::to_string(id), std::to_string(index),
                                                    std::to_string(fs::file_size(p)), "application/octet-stream",
                                                    "", p.filename().string(), "0"});
  };

  testing::ScriptedPeer first(testing::connect_loopback(code.port),
                              {link::Role::scanning, code.code_secret, "Phone", folder.path() / "in-1", 901});
  ASSERT_EQ(first.run_check().kind, link::CheckResult::Kind::passed);
  first.link().send_message(link::make_message(link::Keyword::BATCH, {"c0ffee", "7", "2", "4000000", "3000000", "0"}));
  ASSERT_TRUE(first.wait_for_message(link::Keyword::GO));
  first.link().send_message(file_header(11, 0, one));
  first.link().send_file(11, one, fs::file_size(one), 0);
  ASSERT_TRUE(first.wait_for<link::FileOut>([](const link::FileOut& f) { return f.kind == link::FileKind::Done; }));
  ASSERT_TRUE(pc.wait_for_log("FILE 1 saved"));
  first.link().send_message(file_header(12, 1, two));
  first.link().close_link("walked away");
  ASSERT_TRUE(pc.wait_for_log("Lost \"Phone\"; reconnecting"));

  testing::ScriptedPeer second(testing::connect_loopback(code.port),
                               {link::Role::scanning, code.code_secret, "Phone", folder.path() / "in-2", 902});
  second.carry_session_from(first);
  ASSERT_EQ(second.run_check().kind, link::CheckResult::Kind::passed);
  ASSERT_TRUE(pc.wait_for_log("Waiting for Phone to carry on batch c0ffee"));
  const auto answer = second.ask_to_resume("c0ffee");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->keyword, link::Keyword::RESUMEOK);
  EXPECT_EQ(std::vector<std::string>(answer->fields.begin(), answer->fields.end()),
            (std::vector<std::string>{"c0ffee", "1", "0", "1"}));
  second.link().send_message(file_header(13, 1, two));
  second.link().send_file(13, two, fs::file_size(two), 0);
  const auto done = second.wait_for_message(link::Keyword::DONE);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->field(1), "2");
  EXPECT_EQ(done->field(3), "success");
  EXPECT_TRUE(second.say_goodbye());
  EXPECT_TRUE(pc.wait_for_event<event::Notify>(
      [](const event::Notify& n) { return n.title == "The connection with Phone ended"; }));
  EXPECT_EQ(digest_of(folder.path() / "downloads" / "one.bin"), digest_of(one));
  EXPECT_EQ(digest_of(folder.path() / "downloads" / "two.bin"), digest_of(two));
}

}  // namespace
}  // namespace quillimar::engine
