#include "core/link/link_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/link_reports.h"
#include "support/manual_clock.h"
#include "support/memory_pipe.h"
#include "support/raw_end.h"
#include "support/temp_dir.h"

namespace quillimar::link {
namespace {

using namespace std::chrono_literals;

const Bytes send_key(32, 0xA1);

void write_file(const std::filesystem::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7));
}

// The writer on one end of an in-memory pipe; the test reads its frames at the other end.
struct WriterEnd {
  explicit WriterEnd(std::size_t pipe_capacity = 1 << 20, Clock& clock = system_clock())
      : pipe(pipe_capacity), state(pipe.a(), 7, reports.sink(), clock, CloseTexts::english()) {}
  ~WriterEnd() {
    state.close("test over");
    if (thread.joinable()) thread.join();
  }

  void run() {
    thread = std::thread([this] { writer.run(); });
  }

  // The frame types up to and without the message with this text.
  std::vector<FrameType> frames_until(std::string_view text) {
    std::vector<FrameType> types;
    Bytes payload;
    for (FrameHeader frame = peer.read_frame(payload);
         !(frame.type == FrameType::message && as_text(payload) == text); frame = peer.read_frame(payload)) {
      types.push_back(frame.type);
    }
    return types;
  }

  testing::MemoryPipe pipe;
  testing::RawEnd peer{pipe.b()};
  testing::LinkReports reports;
  LinkState state;
  LinkWriter writer{pipe.a(), state};
  std::thread thread;
};

// Holds less than a piece, so the writer waits on the test to read.
constexpr std::size_t narrow_pipe = 64 * 1024;

TEST(LinkWriter, AfterTheMarkerEverythingIsSealedWithTheKey) {
  WriterEnd w;
  w.run();
  w.writer.message("plain");
  w.writer.start_sealing(SecretBytes(send_key));
  w.writer.message("secret");
  Bytes payload;
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::message);
  EXPECT_EQ(as_text(payload), "plain");
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::key);
  EXPECT_TRUE(w.state.sending_sealed());
  w.peer.start_reading_sealed(send_key);
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::message);
  EXPECT_EQ(as_text(payload), "secret");
}

TEST(LinkWriter, AFileGoesAsBeginPiecesAndEndWithItsReports) {
  testing::TempDir dir;
  const auto path = dir.path() / "source.bin";
  write_file(path, 600'000);
  WriterEnd w;
  w.writer.file(12, path, 600'000, 0);
  w.writer.message("FILE first");  // queued later, sent first
  w.run();
  Bytes payload;
  FrameHeader frame = w.peer.read_frame(payload);
  ASSERT_EQ(frame.type, FrameType::message);
  frame = w.peer.read_frame(payload);
  ASSERT_EQ(frame.type, FrameType::begin);
  EXPECT_EQ(frame.id, 12);
  EXPECT_EQ(frame.byte_count, 600'000u);
  std::vector<std::uint32_t> pieces;
  for (frame = w.peer.read_frame(payload); frame.type == FrameType::data;
       frame = w.peer.read_frame(payload)) {
    pieces.push_back(frame.length);
  }
  EXPECT_EQ(frame.type, FrameType::end);
  EXPECT_EQ(pieces, (std::vector<std::uint32_t>{262'144, 262'144, 75'712}));
  auto done = w.reports.outcome<FileOut>();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->kind, FileKind::Done);
  EXPECT_EQ(done->bytes, 600'000u);
  EXPECT_EQ(w.writer.bytes_sent(), 600'000u);
}

TEST(LinkWriter, AFileStartedAtAnOffsetSendsTheRest) {
  testing::TempDir dir;
  const auto path = dir.path() / "source.bin";
  write_file(path, 1000);
  WriterEnd w;
  w.run();
  w.writer.file(3, path, 400, 600);
  Bytes payload;
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::begin);
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::data);
  ASSERT_EQ(payload.size(), 400u);
  EXPECT_EQ(payload[0], static_cast<std::uint8_t>(600 * 7));
  EXPECT_EQ(w.peer.read_frame(payload).type, FrameType::end);
}

TEST(LinkWriter, MessagesOvertakeTheRestOfAFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "big.bin";
  write_file(path, 8 * max_piece);
  WriterEnd w(narrow_pipe);
  w.run();
  w.writer.file(5, path, 8 * max_piece, 0);
  Bytes payload;
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::begin);
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::data);
  // The writer is at most two records further on.
  w.writer.message("between");
  const std::vector<FrameType> before = w.frames_until("between");
  EXPECT_LE(before.size(), 4u);
  for (const FrameType type : before) EXPECT_EQ(type, FrameType::data);
  std::size_t rest = 0;
  for (FrameHeader frame = w.peer.read_frame(payload); frame.type == FrameType::data;
       frame = w.peer.read_frame(payload)) {
    ++rest;
  }
  EXPECT_GT(rest, 0u);
  EXPECT_EQ(1 + before.size() + rest, 8u);
}

TEST(LinkWriter, ACanceledIdStopsItsFileAtTheNextPieceWithoutEndOrCancel) {
  testing::TempDir dir;
  const auto path = dir.path() / "big.bin";
  write_file(path, 32 * max_piece);
  WriterEnd w(narrow_pipe);
  w.run();
  w.writer.file(77, path, 32 * max_piece, 0);
  Bytes payload;
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::begin);
  w.state.cancel(77);
  w.writer.message("marker");
  for (const FrameType type : w.frames_until("marker")) EXPECT_EQ(type, FrameType::data);
  auto canceled = w.reports.outcome<FileOut>();
  ASSERT_TRUE(canceled);
  EXPECT_EQ(canceled->kind, FileKind::Canceled);
  EXPECT_LT(canceled->bytes, 32u * max_piece);
}

TEST(LinkWriter, FilesThatCannotGoAreReported) {
  struct Case {
    bool canceled_first;
    std::vector<FrameType> frames;
    FileKind kind;
  };
  const Case cases[] = {
      {false, {FrameType::cancel}, FileKind::Failed},  // the file is missing
      {true, {}, FileKind::Canceled},
  };
  testing::TempDir dir;
  WriterEnd w;
  w.run();
  FileId id = 40;
  for (const Case& c : cases) {
    ++id;
    if (c.canceled_first) w.state.cancel(id);
    w.writer.file(id, dir.path() / "missing.bin", 10, 0);
    auto out = w.reports.next<FileOut>();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, id);
    EXPECT_EQ(out->kind, c.kind);
    w.writer.message("marker");
    EXPECT_EQ(w.frames_until("marker"), c.frames);
  }
}

TEST(LinkWriter, OneKeepAliveAfterFourIdleSeconds) {
  testing::ManualClock clock;
  WriterEnd w(1 << 20, clock);
  w.run();
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(3999ms);
  w.writer.message("still here");
  Bytes payload;
  ASSERT_EQ(w.peer.read_frame(payload).type, FrameType::message);  // no P yet
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(4001ms);
  EXPECT_EQ(w.peer.read_frame(payload).type, FrameType::keep_alive);
  ASSERT_TRUE(clock.wait_for_waiters(1));
  w.writer.message("next");
  EXPECT_EQ(w.frames_until("next"), std::vector<FrameType>{});
}

TEST(LinkWriter, WaitUntilSentTellsWhetherEverythingWasHandedOver) {
  WriterEnd w;
  w.run();
  w.writer.message("one");
  w.writer.message("two");
  EXPECT_TRUE(w.writer.wait_until_sent(20s));
  EXPECT_EQ(w.frames_until("two").size(), 1u);
  w.state.close("over");
  EXPECT_FALSE(w.writer.wait_until_sent(20s));
}

TEST(LinkWriter, FailuresCloseTheLinkWithTheirSentence) {
  struct Case {
    std::function<void(WriterEnd&)> cause;
    std::string reason;
  };
  const Case cases[] = {
      {[](WriterEnd& t) { t.writer.start_sealing(SecretBytes()); },
       "The connection broke while sending (no key to seal with)"},
      {[](WriterEnd& t) {
         t.writer.start_sealing(SecretBytes(send_key));
         t.writer.start_sealing(SecretBytes(send_key));
       },
       "The connection broke while sending (no key to seal with)"},
      {[](WriterEnd& t) {
         t.pipe.b().shutdown();
         t.writer.message("x");
       },
       "The connection broke while sending (the pipe is shut down)"},
  };
  for (const Case& c : cases) {
    WriterEnd w;
    w.run();
    c.cause(w);
    EXPECT_EQ(w.reports.closed_reason(), c.reason);
    EXPECT_TRUE(w.state.closed());
  }
}

TEST(LinkWriter, AQueueNobodyReadsClosesTheLinkInsteadOfGrowing) {
  WriterEnd w(narrow_pipe);
  w.run();
  const std::string text(64 * 1024, 'x');
  std::size_t queued = 0;
  for (; queued < 2 * max_queued_control_bytes / text.size() && !w.state.closed(); ++queued) {
    w.writer.message(text);
  }
  EXPECT_TRUE(w.state.closed());
  EXPECT_LE(queued * text.size(), max_queued_control_bytes + 4 * max_piece + text.size());
  EXPECT_EQ(w.reports.closed_reason(), "The connection broke while sending (the other side stopped reading)");
}

}  // namespace
}  // namespace quillimar::link
