#include "core/link/link_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/link/message.h"
#include "support/link_reports.h"
#include "support/manual_clock.h"
#include "support/memory_pipe.h"
#include "support/raw_end.h"
#include "support/temp_dir.h"

namespace quillimar::link {
namespace {

using namespace std::chrono_literals;

const Bytes receive_key(32, 0xB2);

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
  return bytes;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The reader on one end of an in-memory pipe; the test speaks frames at the other end.
struct ReaderEnd {
  explicit ReaderEnd(std::filesystem::path incoming, bool only_accepted_files = false,
                     Clock& clock = system_clock())
      : state(pipe.a(), 7, reports.sink(), clock, CloseTexts::english()),
        reader(pipe.a(), state, ReaderOptions{std::move(incoming), only_accepted_files, [this](FileId id) {
                                                told_canceled.push_back(id);
                                              }}) {
    thread = std::thread([this] { reader.run(); });
  }
  ~ReaderEnd() {
    state.close("test over");
    thread.join();
  }

  FrameWriter& out() { return peer.out(); }

  // Sends the message and waits until the reader has passed it on.
  MessageIn round_trip(const std::string& text) {
    out().message(text);
    out().flush();
    std::optional<MessageIn> in = reports.next<MessageIn>();
    EXPECT_TRUE(in);
    EXPECT_EQ(in ? in->text : "", text);
    return in.value_or(MessageIn{});
  }

  // Both directions sealed: the writer's side by its flag, the peer's by its marker.
  void seal_both() {
    state.sending_is_sealed();
    reader.start_sealing(SecretBytes(receive_key));
    out().key_marker(receive_key);
    EXPECT_TRUE(round_trip("sealed now").sealed);
  }

  testing::MemoryPipe pipe;
  testing::RawEnd peer{pipe.b()};
  testing::LinkReports reports;
  LinkState state;
  std::vector<FileId> told_canceled;  // read after the report that follows it
  LinkReader reader;
  std::thread thread;
};

std::string file_message(FileId id, std::uint64_t size) {
  return "FILE\x1F" + std::to_string(id) +
         "\x1F"
         "0\x1F" +
         std::to_string(size) +
         "\x1Ftext/plain\x1F\x1F"
         "a.txt\x1F"
         "0";
}

TEST(LinkReader, MessagesArrivePlainThenSealedOnceTheKeyComes) {
  testing::TempDir dir;
  ReaderEnd r(dir.path());
  EXPECT_FALSE(r.round_trip("HELLO\x1F"
                            "1.0")
                   .sealed);
  r.out().message("bad \xFF byte");
  r.out().flush();
  EXPECT_EQ(r.reports.next<MessageIn>()->text, "bad \xEF\xBF\xBD byte");
  // The marker and a sealed message arrive before the key; the reader waits for it.
  r.out().key_marker(receive_key);
  r.out().message("secret");
  r.out().flush();
  r.reader.start_sealing(SecretBytes(receive_key));
  auto secret = r.reports.next<MessageIn>();
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->text, "secret");
  EXPECT_TRUE(secret->sealed);
  EXPECT_TRUE(r.reader.sealed());
}

TEST(LinkReader, AKeyMarkerWithoutAKeyEndsTheLinkAfterFifteenSeconds) {
  testing::TempDir dir;
  testing::ManualClock clock;
  ReaderEnd r(dir.path(), false, clock);
  r.out().key_marker(receive_key);
  r.out().flush();
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(14s);
  EXPECT_FALSE(r.state.closed());
  clock.advance(1001ms);
  EXPECT_EQ(r.reports.closed_reason(), "The connection broke while receiving (the handshake didn't finish)");
}

Bytes raw(std::string_view head, std::initializer_list<std::uint8_t> fields) {
  Bytes bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), fields);
  return bytes;
}

TEST(LinkReader, WhatEndsTheLinkGivesItsSentence) {
  struct Case {
    std::function<void(ReaderEnd&)> cause;
    std::string reason;
  };
  const Case cases[] = {
      {[](ReaderEnd& r) { r.peer.send_raw(as_bytes("Z")); },
       "The connection broke while receiving (unknown frame 90)"},
      {[](ReaderEnd& r) {
         r.peer.send_raw(raw("M", {0x00, 0x10, 0x00, 0x01}));
       },
       "The connection broke while receiving (message of 1048577 bytes)"},
      {[](ReaderEnd& r) {
         r.peer.send_raw(raw("D", {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x04, 0x00, 0x01}));
       },
       "The connection broke while receiving (file part of 262145 bytes)"},
      {[](ReaderEnd& r) {
         r.seal_both();
         r.out().key_marker(receive_key);
         r.out().flush();
       },
       "The connection broke while receiving (a second key marker)"},
      {[](ReaderEnd& r) { r.pipe.b().shutdown(); }, "The other side closed the connection"},
      {[](ReaderEnd& r) { r.pipe.a().go_silent(); }, "Nothing arrived for 20 seconds"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    ReaderEnd r(dir.path());
    c.cause(r);
    EXPECT_EQ(r.reports.closed_reason(), c.reason);
    EXPECT_TRUE(r.state.closed());
  }
}

TEST(LinkReader, AReceivedFileLandsInItsPartFile) {
  constexpr FileId big_id = 0x1234'5678'9ABC'DEF0;
  testing::TempDir dir;
  ReaderEnd r(dir.path() / "incoming");
  r.seal_both();
  const Bytes content = pattern(700'001);
  r.out().begin(big_id, content.size());
  for (std::size_t at = 0; at < content.size(); at += max_piece) {
    r.out().data(big_id, std::span(content.data() + at, std::min(max_piece, content.size() - at)));
  }
  r.out().end(big_id);
  r.out().flush();
  auto done = r.reports.outcome<FileIn>();
  ASSERT_TRUE(done);
  ASSERT_EQ(done->kind, FileKind::Done);
  EXPECT_EQ(done->path, dir.path() / "incoming" / ("in-7-" + std::to_string(big_id) + ".part"));
  EXPECT_EQ(done->bytes, content.size());
  EXPECT_EQ(done->byte_count, content.size());
  EXPECT_EQ(read_file(done->path), content);
  EXPECT_EQ(r.reader.bytes_received(), content.size());
}

TEST(LinkReader, ABeginIsTakenOnlyOnceBothDirectionsAreSealed) {
  struct Case {
    bool receiving_sealed;
    bool sending_sealed;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    testing::TempDir dir;
    ReaderEnd r(dir.path() / "incoming");
    if (c.sending_sealed) r.state.sending_is_sealed();
    if (c.receiving_sealed) {
      r.reader.start_sealing(SecretBytes(receive_key));
      r.out().key_marker(receive_key);
    }
    r.out().begin(42, 3);
    r.out().data(42, Bytes{1, 2, 3});
    r.out().end(42);
    r.round_trip("after");  // the data was read and dropped
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "incoming"));
    EXPECT_EQ(r.reader.bytes_received(), 3u);
  }
}

TEST(LinkReader, ACancelFromThePeerDropsTheIncomingFileAndStopsOurs) {
  testing::TempDir dir;
  ReaderEnd r(dir.path());
  r.seal_both();
  r.out().begin(8, 100);
  r.out().data(8, pattern(10));
  r.out().cancel(8);
  r.out().flush();
  auto canceled = r.reports.outcome<FileIn>();
  ASSERT_TRUE(canceled);
  EXPECT_EQ(canceled->kind, FileKind::Canceled);
  EXPECT_EQ(canceled->bytes, 10u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / part_file_name(7, 8)));
  EXPECT_TRUE(r.state.canceled(8));  // what the writer stops a file of ours by
  EXPECT_TRUE(r.told_canceled.empty());
}

TEST(LinkReader, FilesThatCannotBeKeptAreRefusedWithACancelBack) {
  testing::TempDir dir;
  {
    // The incoming folder is taken by a file, so no part file can be made.
    std::ofstream(dir.path() / "taken") << "x";
    ReaderEnd r(dir.path() / "taken");
    r.seal_both();
    r.out().begin(6, 1);
    r.out().flush();
    auto failed = r.reports.outcome<FileIn>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, FileKind::Failed);
    EXPECT_EQ(r.told_canceled, std::vector<FileId>{6});
  }
  {
    ReaderEnd r(dir.path() / "incoming");
    r.seal_both();
    for (FileId id = 1; id <= static_cast<FileId>(max_open_incoming_files) + 1; ++id) r.out().begin(id, 1);
    r.out().flush();
    auto failed = r.reports.outcome<FileIn>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->id, static_cast<FileId>(max_open_incoming_files) + 1);
    EXPECT_EQ(failed->kind, FileKind::Failed);
    EXPECT_EQ(r.told_canceled, std::vector<FileId>{failed->id});
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "incoming" / part_file_name(7, 1)));
  }
}

TEST(LinkReader, OnlyAcceptedFilesAreWrittenAndOnlyTheAcceptedSize) {
  enum class Answer { accept, cancel, none };
  struct Case {
    bool announced;
    Answer answer;
    std::size_t sent;
    std::optional<FileKind> outcome;  // nothing: no file at all
  };
  const Case cases[] = {
      {true, Answer::accept, 5, FileKind::Done},   {true, Answer::accept, 6, FileKind::Failed},
      {true, Answer::accept, 4, FileKind::Failed}, {true, Answer::cancel, 5, std::nullopt},
      {false, Answer::none, 5, std::nullopt},
  };
  constexpr FileId id = 31;
  for (const Case& c : cases) {
    testing::TempDir dir;
    ReaderEnd r(dir.path(), true);
    r.seal_both();
    if (c.announced) r.round_trip(file_message(id, 5));
    r.out().begin(id, 5);
    r.out().data(id, pattern(c.sent));
    r.out().end(id);
    r.out().message("marker");
    r.out().flush();
    // The reader waits at B for the answer.
    if (c.answer == Answer::accept) r.reader.accept_file(id, 5);
    if (c.answer == Answer::cancel) {
      r.state.cancel(id);
      r.reader.canceled(id);
    }
    if (c.outcome) {
      auto outcome = r.reports.outcome<FileIn>();
      ASSERT_TRUE(outcome);
      EXPECT_EQ(outcome->kind, *c.outcome);
      EXPECT_EQ(r.told_canceled.empty(), *c.outcome == FileKind::Done);
    } else {
      EXPECT_EQ(r.reports.next<MessageIn>()->text, "marker");
      EXPECT_TRUE(r.told_canceled.empty());
    }
    EXPECT_EQ(std::filesystem::exists(dir.path() / part_file_name(7, id)), c.outcome == FileKind::Done);
  }
}

}  // namespace
}  // namespace quillimar::link
