#include "core/link/link.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "core/engine/channel.h"
#include "core/link/message.h"
#include "core/link/report_budget.h"
#include "support/fault_proxy.h"
#include "support/manual_clock.h"
#include "support/raw_end.h"
#include "support/temp_dir.h"

namespace quillimar::link {
namespace {

using namespace std::chrono_literals;
using testing::RawEnd;

const Bytes key_a(32, 0xA1);  // the link's send key, the raw end's receive key
const Bytes key_b(32, 0xB2);  // the other way

// Repeatable pseudo-random bytes: the same size and seed give the same content, so a file can be
// compared after its trip. The bytes come from bits 16 to 23 because the low bits of this kind of
// generator repeat after very few steps.
Bytes pattern(std::size_t size, unsigned seed = 1) {
  Bytes bytes(size);
  std::uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// Binary mode keeps newline bytes unchanged on Windows. The stream closes on return, so the
// content is written out before the link opens the file.
void write_file(const std::filesystem::path& path, ByteView bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// True once the file bytes sent stay put for half a second (the writer waits in a send), false
// when they keep moving for the whole limit.
bool wait_until_sending_stalls(const Link& link, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::uint64_t seen = link.file_bytes_sent();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(500ms);
    const std::uint64_t sent = link.file_bytes_sent();
    if (sent > 0 && sent == seen) return true;
    seen = sent;
  }
  return false;
}

// The link under test on one end of a loopback connection, a hand-driven end on the other,
// optionally with a fault proxy between them.
class LinkTest : public ::testing::Test {
 protected:
  // to_link spoils only what travels from the raw end to the link; the other direction gets a
  // default Fault. Without a clock, the default in LinkOptions stays.
  void start(testing::Fault to_link = {}, Clock* clock = nullptr) {
    // Port 0 lets the system choose a free port, which is read back below.
    os::SocketResult listening = os::Socket::listen_ipv4(0);
    ASSERT_TRUE(listening.ok()) << listening.error;
    std::uint16_t port = listening.socket.local_port();
    if (to_link.kind != testing::Fault::Kind::none) {
      // The proxy is given the listener's port and the link connects to the proxy's port instead,
      // so the accept below takes the proxy's connection.
      proxy_ = std::make_unique<testing::FaultProxy>(port, testing::Fault{}, to_link);
      port = proxy_->port();
    }
    os::Socket link_side = testing::connect_loopback(port);
    raw_ = std::make_unique<RawEnd>(testing::accept_one(listening.socket));
    // Set before the link starts, while neither side has sent anything.
    if (socket_buffers_ != 0) {
      link_side.set_buffer_sizes(socket_buffers_);
      raw_->socket().set_buffer_sizes(socket_buffers_);
    }
    auto [sender, receiver] = engine::make_channel<LinkMessage>();
    receiver_.emplace(std::move(receiver));
    LinkOptions options;
    if (clock != nullptr) options.clock = clock;
    // 7 is this link's number: it comes back in each report and in the names of the part files.
    // The callback has its own copy of the sender, since the local one ends with this function.
    StartResult started = start_link(std::move(link_side), 7, dir_.path() / "incoming",
                                     [tx = sender](LinkMessage m) { tx.send(std::move(m)); }, options);
    ASSERT_TRUE(started.link) << started.error;
    link_ = started.link;
  }

  void TearDown() override {
    // Empty when a test never got through start(). Closing again after a test has closed the link
    // is harmless, because the first reason stands.
    if (link_) {
      link_->close_link("test over");
      EXPECT_TRUE(link_->wait_until_stopped(30s));
    }
  }

  // Both directions sealed: the link with start_sealing, the raw end by hand.
  void seal_both() {
    link_->start_sealing(SecretBytes(key_a), SecretBytes(key_b));
    Bytes payload;
    // The key frame is the last plain one in this direction. It has to be read before the raw end
    // switches to sealed reading, or it would be taken for a sealed record.
    ASSERT_EQ(raw_->read_frame(payload).type, FrameType::key);
    raw_->start_reading_sealed(key_a);
    raw_->out().key_marker(key_b);
    raw_->out().flush();
    // Wait until the link reads sealed: a message proves it.
    raw_->out().message("sealed now");
    raw_->out().flush();
    auto in = next<MessageIn>();
    ASSERT_TRUE(in);
    ASSERT_TRUE(in->sealed);
  }

  template <typename T>
  std::optional<T> next(std::chrono::milliseconds limit = 20s) {
    // One deadline covers the whole search, so a stream of other reports cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (auto got = receiver_->receive_for(deadline - std::chrono::steady_clock::now())) {
      EXPECT_EQ(got->link, 7u);
      // Reports of other kinds are dropped on the way, so a test must ask for them in the order
      // they arrive; one skipped here cannot be fetched later.
      if (auto* report = std::get_if<T>(&got->report)) return *report;
    }
    return std::nullopt;
  }

  std::string closed_reason() {
    auto closed = next<Closed>();
    return closed ? closed->reason : "(not closed)";
  }

  // Both ends' socket buffers when set. Kept above twice the loopback segment size: a smaller
  // window makes TCP crawl along on its persist timer.
  int socket_buffers_ = 0;
  // Members are destroyed in reverse order: the link is released first and the folder goes last.
  testing::TempDir dir_;
  testing::ManualClock clock_;  // outlives the link's threads
  std::unique_ptr<testing::FaultProxy> proxy_;
  std::unique_ptr<RawEnd> raw_;
  std::optional<engine::Receiver<LinkMessage>> receiver_;
  std::shared_ptr<Link> link_;
};

TEST_F(LinkTest, MessagesArrivePlainThenSealed) {
  start();
  // The literal is split because \x1F would otherwise take the following 1 as another hex digit.
  raw_->out().message("HELLO\x1F" "1.0");
  raw_->out().message("bad \xFF byte");
  raw_->out().flush();
  auto first = next<MessageIn>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "HELLO\x1F" "1.0");
  EXPECT_FALSE(first->sealed);
  // FF is not valid UTF-8. It arrives as the replacement character U+FFFD, bytes EF BF BD, and the
  // link carries on.
  EXPECT_EQ(next<MessageIn>()->text, "bad \xEF\xBF\xBD byte");

  link_->send_message("plain");
  Bytes plain;
  ASSERT_EQ(raw_->read_frame(plain).type, FrameType::message);
  EXPECT_EQ(as_text(plain), "plain");
  seal_both();
  link_->send_message("secret");
  Bytes payload;
  ASSERT_EQ(raw_->read_frame(payload).type, FrameType::message);
  EXPECT_EQ(as_text(payload), "secret");
  EXPECT_TRUE(link_->sending_sealed());
  EXPECT_TRUE(link_->receiving_sealed());
}

TEST_F(LinkTest, AFileIsSentInPiecesThenEnded) {
  start();
  seal_both();
  const Bytes content = pattern(600'000);
  const auto path = dir_.path() / "source.bin";
  write_file(path, content);
  link_->send_message("FILE first");
  link_->send_file(1234, path, content.size(), 0);

  Bytes payload;
  FrameHeader frame = raw_->read_frame(payload);
  ASSERT_EQ(frame.type, FrameType::message);  // the control queue goes first
  frame = raw_->read_frame(payload);
  ASSERT_EQ(frame.type, FrameType::begin);
  EXPECT_EQ(frame.id, 1234);
  EXPECT_EQ(frame.byte_count, 600'000u);
  Bytes received;
  std::vector<std::uint32_t> pieces;
  // Stops at the first frame that is not data, which has to be the end frame.
  for (frame = raw_->read_frame(payload); frame.type == FrameType::data; frame = raw_->read_frame(payload)) {
    pieces.push_back(frame.length);
    received.insert(received.end(), payload.begin(), payload.end());
  }
  EXPECT_EQ(frame.type, FrameType::end);
  // Two full pieces and the rest: 2 x 262,144 = 524,288, and 600,000 - 524,288 = 75,712.
  EXPECT_EQ(pieces, (std::vector<std::uint32_t>{262'144, 262'144, 75'712}));
  EXPECT_EQ(received, content);
  // Progress reports may come before the final one, so they are skipped, not counted.
  auto done = next<FileOut>();
  while (done && done->kind == FileKind::Progress) done = next<FileOut>();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->kind, FileKind::Done);
  EXPECT_EQ(done->bytes, 600'000u);
  EXPECT_EQ(link_->file_bytes_sent(), 600'000u);
}

TEST_F(LinkTest, AReceivedFileLandsInItsPartFile) {
  // Uses the upper 32 bits too, so an id cut short anywhere would show in the name of the part
  // file.
  constexpr FileId big_id = 0x1234'5678'9ABC'DEF0;
  start();
  seal_both();
  const Bytes content = pattern(700'001, 3);
  raw_->out().begin(big_id, 700'001);
  for (std::size_t at = 0; at < content.size(); at += max_piece) {
    // The last piece is whatever remains, so it is shorter than the others.
    const std::size_t n = std::min(max_piece, content.size() - at);
    raw_->out().data(big_id, std::span(content.data() + at, n));
  }
  raw_->out().end(big_id);
  raw_->out().flush();
  auto done = next<FileIn>();
  while (done && done->kind == FileKind::Progress) done = next<FileIn>();
  ASSERT_TRUE(done);
  ASSERT_EQ(done->kind, FileKind::Done);
  EXPECT_EQ(done->path.filename(), "in-7-" + std::to_string(big_id) + ".part");
  EXPECT_EQ(done->bytes, content.size());
  EXPECT_EQ(read_file(done->path), content);
  EXPECT_EQ(link_->file_bytes_received(), content.size());
}

TEST_F(LinkTest, ABeginBeforeSealingCreatesNothing) {
  start();
  // Files are refused until the link reads sealed, but their frames must still be read in full: if
  // the three data bytes were left in the stream, they would be taken for the start of the next
  // frame.
  raw_->out().begin(42, 3);
  const Bytes three = {1, 2, 3};
  raw_->out().data(42, three);
  raw_->out().end(42);
  raw_->out().message("after");
  raw_->out().flush();
  auto after = next<MessageIn>();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->text, "after");  // the data was read and dropped
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "incoming"));
  // Refused bytes still count as received.
  EXPECT_EQ(link_->file_bytes_received(), 3u);
}

TEST_F(LinkTest, ACancelStopsTheSenderAtTheNextPieceWithoutEnd) {
  // Must be set before start(), which applies it. The file of 32 pieces is then far larger than
  // the buffers, so the writer blocks while most of it is still unsent.
  socket_buffers_ = 256 * 1024;
  start();
  seal_both();
  const auto path = dir_.path() / "big.bin";
  write_file(path, pattern(32 * max_piece, 5));
  link_->send_file(77, path, 32 * max_piece, 0);
  Bytes payload;
  // Seeing the begin frame shows that the file is under way before the cancel is sent.
  ASSERT_EQ(raw_->read_frame(payload).type, FrameType::begin);
  // The writer soon blocks on full socket buffers; the cancel overtakes it.
  raw_->out().cancel(77);
  raw_->out().message("cancel sent");
  raw_->out().flush();
  // Once the message is in, the link's reader has taken the X. The writer may see the cancel
  // and report it before the message is passed on, so reports are kept while waiting.
  std::optional<FileOut> canceled;
  for (bool message_seen = false; !message_seen;) {
    auto got = receiver_->receive_for(20s);
    ASSERT_TRUE(got);
    if (auto* out = std::get_if<FileOut>(&got->report); out && out->kind != FileKind::Progress) canceled = *out;
    message_seen = std::holds_alternative<MessageIn>(got->report);
  }
  // Reading goes on in a second thread because the writer is stuck on full buffers. It sees the
  // cancel only at its next piece, and it cannot get there until someone reads.
  auto drained = std::async(std::launch::async, [&] {
    std::vector<FrameType> frames;
    Bytes data;
    for (FrameHeader frame = raw_->read_frame(data); !(frame.type == FrameType::message && as_text(data) == "marker");
         frame = raw_->read_frame(data)) {
      frames.push_back(frame.type);
    }
    return frames;
  });
  // The loop above may already have caught the report; otherwise it is fetched here, past any
  // progress.
  while (!canceled || canceled->kind == FileKind::Progress) {
    canceled = next<FileOut>();
    ASSERT_TRUE(canceled);
  }
  EXPECT_EQ(canceled->kind, FileKind::Canceled);
  EXPECT_LT(canceled->bytes, 32u * max_piece);
  // Sent after the cancel is reported, so it follows the file's last data frame and tells the
  // draining thread to stop.
  link_->send_message("marker");
  for (const FrameType type : drained.get()) EXPECT_EQ(type, FrameType::data) << "no E and no X back";
}

TEST_F(LinkTest, FilesThatCannotBeOpenedOrCreatedAreRefused) {
  start();
  seal_both();
  // No begin frame goes out for a file that cannot be opened: the peer gets a cancel with the id,
  // and this side a Failed report.
  link_->send_file(5, dir_.path() / "missing.bin", 10, 0);
  Bytes payload;
  FrameHeader frame = raw_->read_frame(payload);
  EXPECT_EQ(frame.type, FrameType::cancel);
  EXPECT_EQ(frame.id, 5);
  EXPECT_EQ(next<FileOut>()->kind, FileKind::Failed);

  // The incoming folder is taken by a file, so no part file can be made.
  write_file(dir_.path() / "incoming", pattern(1));
  raw_->out().begin(6, 1);
  raw_->out().flush();
  auto failed = next<FileIn>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, FileKind::Failed);
  frame = raw_->read_frame(payload);
  EXPECT_EQ(frame.type, FrameType::cancel);
  EXPECT_EQ(frame.id, 6);
}

TEST_F(LinkTest, ACancelFromThePeerDropsTheIncomingFile) {
  start();
  seal_both();
  // Ten of the 100 announced bytes arrive, so the file is still open when the cancel comes.
  raw_->out().begin(8, 100);
  raw_->out().data(8, pattern(10));
  raw_->out().cancel(8);
  raw_->out().flush();
  auto canceled = next<FileIn>();
  while (canceled && canceled->kind == FileKind::Progress) canceled = next<FileIn>();
  ASSERT_TRUE(canceled);
  EXPECT_EQ(canceled->kind, FileKind::Canceled);
  // The part file must be gone by the time the cancel is reported.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "incoming" / part_file_name(7, 8)));
}

TEST_F(LinkTest, TheLongestMessageIsAcceptedAndOneMoreByteEndsTheLink) {
  start();
  seal_both();
  // The limit itself is allowed. It is 1,048,576 bytes, so one more gives the 1,048,577 named in
  // the closing reason.
  raw_->out().message(std::string(max_message_length, 'm'));
  raw_->out().flush();
  auto longest = next<MessageIn>();
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->text.size(), max_message_length);
  try {
    raw_->out().message(std::string(max_message_length + 1, 'm'));
    raw_->out().flush();
  } catch (const WriteFailure&) {
    // The link stops reading after the length; the rest may not get through.
  }
  EXPECT_EQ(closed_reason(), "The connection broke while receiving (message of 1048577 bytes)");
}

TEST_F(LinkTest, CloseReportsOnceWithTheFirstReason) {
  start();
  link_->close_link("first");
  link_->close_link("second");
  EXPECT_EQ(closed_reason(), "first");
  EXPECT_TRUE(link_->wait_until_stopped(30s));
  // The link has stopped by now, so a second report would already be queued and a short wait is
  // enough.
  EXPECT_FALSE(next<Closed>(100ms));
}

TEST_F(LinkTest, ThePeerClosingEndsTheLink) {
  start();
  raw_->socket().shutdown_both();
  EXPECT_EQ(closed_reason(), "The other side closed the connection");
}

TEST_F(LinkTest, AnUnknownFrameEndsTheLink) {
  start();
  // "Z" is 90 in ASCII. The type byte alone is enough to end the link; nothing has to follow it.
  raw_->send_raw(as_bytes("Z"));
  EXPECT_EQ(closed_reason(), "The connection broke while receiving (unknown frame 90)");
}

// Sealed records from the raw end are spoiled on the way by the proxy.
class SpoiledRecords : public LinkTest, public ::testing::WithParamInterface<testing::Fault> {};

TEST_P(SpoiledRecords, EndTheLink) {
  start(GetParam());
  // seal_both() would send a record of its own and shift the offsets the faults are aimed at.
  link_->start_sealing(SecretBytes(key_a), SecretBytes(key_b));
  // Offset 0 is K; three records of 100 plaintext bytes follow, 120 bytes each on the wire.
  raw_->out().key_marker(key_b);
  for (int i = 0; i < 3; ++i) {
    // 95 characters and a five-byte frame head make the 100 plaintext bytes; sealing adds 20.
    raw_->out().message(std::string(95, static_cast<char>('a' + i)));
    raw_->out().flush();
  }
  EXPECT_EQ(closed_reason(),
            "The connection broke while receiving (a sealed record didn't check out (changed or out of "
            "order))");
}

// Offset 171 lies inside the second record, and offset 4 is the last byte of the first record's
// length. The swap exchanges the second and third records, at 121 and 241: each is intact, but it
// arrives out of turn.
INSTANTIATE_TEST_SUITE_P(Link, SpoiledRecords,
                         ::testing::Values(testing::Fault::flip_bit(1 + 120 + 50, 3),
                                           testing::Fault::flip_bit(1 + 3, 0),  // in the length
                                           testing::Fault::swap_chunks(1 + 120, 1 + 240, 120)));

TEST_F(LinkTest, ARecordWithAFlippedLengthBitIsNeverTrusted) {
  // Flipping a high bit of the length makes it too large, which is caught before any read.
  start(testing::Fault::flip_bit(1, 2));
  link_->start_sealing(SecretBytes(key_a), SecretBytes(key_b));
  raw_->out().key_marker(key_b);
  raw_->out().message("x");
  raw_->out().flush();
  // The one-byte message makes 6 bytes of plaintext and a sealed length of 22. Bit 2 of the
  // highest length byte adds 2^26 = 67,108,864, which gives 67,108,886.
  EXPECT_EQ(closed_reason(), "The connection broke while receiving (bad sealed record (67108886 bytes))");
}

TEST_F(LinkTest, ClosingReleasesAWriterBlockedOnAPeerThatStoppedReading) {
  socket_buffers_ = 256 * 1024;
  start();
  seal_both();
  // Far more than both ends' buffers hold; the raw end reads nothing more.
  const auto path = dir_.path() / "big.bin";
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, 256 * max_piece);
  link_->send_file(9, path, 256 * max_piece, 0);
  ASSERT_TRUE(wait_until_sending_stalls(*link_, 10s));
  EXPECT_LT(link_->file_bytes_sent(), 256u * max_piece);

  link_->close_link("closed while sending");
  EXPECT_EQ(closed_reason(), "closed while sending");
  // Well within the socket's 20 s send limit.
  EXPECT_TRUE(link_->wait_until_stopped(5s));
}

TEST_F(LinkTest, ACutConnectionEndsTheLink) {
  // Three bytes are fewer than the frame head, so the cut falls inside a frame; it is still
  // reported as the other side closing.
  start(testing::Fault::cut_after(3));
  raw_->out().message("HELLO");
  raw_->out().flush();
  EXPECT_EQ(closed_reason(), "The other side closed the connection");
}

TEST_F(LinkTest, OneKeepAliveAfterFourIdleSeconds) {
  testing::ManualClock& clock = clock_;
  start({}, &clock);
  // The writer must already be waiting on the clock. If time moved first, its four seconds would
  // start from the later moment and the steps below would not add up.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  // One millisecond short of the limit, so the message goes out first and starts the idle time
  // afresh; the next step is measured from there.
  clock.advance(3999ms);
  link_->send_message("still here");
  Bytes payload;
  ASSERT_EQ(raw_->read_frame(payload).type, FrameType::message);  // no P yet
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(4001ms);
  EXPECT_EQ(raw_->read_frame(payload).type, FrameType::keep_alive);
  // The writer waits again and sends nothing more until the next four seconds.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  // The manual clock stands still, so this real 200 ms limit is what ends the read when nothing
  // comes.
  raw_->socket().set_time_limits(200ms, 200ms);
  std::uint8_t byte = 0;
  EXPECT_EQ(raw_->socket().receive(std::span(&byte, 1)).status, os::IoStatus::would_block);
  // The peer's reader takes keep-alives in its stride.
  raw_->out().keep_alive();
  raw_->out().message("after P");
  raw_->out().flush();
  EXPECT_EQ(next<MessageIn>()->text, "after P");
}

TEST_F(LinkTest, AKeyMarkerWithoutAKeyEndsTheLinkAfterFifteenSeconds) {
  testing::ManualClock& clock = clock_;
  start({}, &clock);
  ASSERT_TRUE(clock.wait_for_waiters(1));  // the writer
  raw_->out().key_marker(key_b);
  raw_->out().flush();
  ASSERT_TRUE(clock.wait_for_waiters(2));  // and the reader, waiting for its key
  // Together the two steps make 15,001 ms, just past the limit.
  clock.advance(14s);
  clock.advance(1001ms);
  EXPECT_EQ(closed_reason(), "The connection broke while receiving (the handshake didn't finish)");
}

// The engine handles nothing until the reader has had room to run far ahead.
TEST_F(LinkTest, AReaderThatRunsAheadOfTheEngineWaitsForItInsteadOfPilingUp) {
  start();
  // Each one-byte message takes its one byte plus report_overhead out of the budget, so this is
  // how many fit before the reader has to wait.
  const std::size_t room = max_reports_in_flight_bytes / (report_overhead + 1);
  const std::size_t count = 3 * room;
  // Runs in its own thread because the raw end blocks once the link stops reading.
  auto writing = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < count; ++i) raw_->out().message("x");
    raw_->out().flush();
  });
  // A message kept here keeps its share of the budget. The loop ends when nothing new has come for
  // half a second, which means the reader is waiting.
  std::vector<LinkMessage> held;
  while (auto got = receiver_->receive_for(500ms)) held.push_back(std::move(*got));
  // One report beyond the computed room is tolerated.
  EXPECT_LE(held.size(), room + 1);
  std::size_t total = held.size();
  // Gives the budget back and lets the reader go on. From here each message is dropped as it
  // comes, and the count shows that none was lost.
  held.clear();
  while (total < count) {
    ASSERT_TRUE(receiver_->receive_for(20s)) << total;
    ++total;
  }
  writing.get();
}

TEST_F(LinkTest, AReaderWaitingForTheEngineStopsWhenTheLinkCloses) {
  start();
  const std::size_t room = max_reports_in_flight_bytes / (report_overhead + 1);
  auto writing = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < 2 * room; ++i) raw_->out().message("x");
    raw_->out().flush();
  });
  // Keeping these holds the budget full, so the reader is still waiting for room when the link is
  // closed.
  std::vector<LinkMessage> held;
  while (auto got = receiver_->receive_for(500ms)) held.push_back(std::move(*got));
  link_->close_link("done waiting");
  EXPECT_TRUE(link_->wait_until_stopped(20s));
  // wait() and not get(): the raw end's write may fail once the link is gone, and get() would
  // throw that failure into the test.
  writing.wait();
}

// A transport whose reads always run out of time.
struct SilentTransport final : ClosableTransport {
  // would_block is how a transport says that a read ran out of time, as opposed to ended or
  // failed.
  os::IoResult receive(std::span<std::uint8_t>) override { return {0, os::IoStatus::would_block, {}}; }
  os::IoResult send_all(ByteView bytes) override { return {bytes.size(), os::IoStatus::ok, {}}; }
  void shutdown() override {}
};

// Reads block until shutdown, so the failed send is what ends the link and its error becomes the
// reason.
struct BrokenTransport final : ClosableTransport {
  std::mutex mutex;
  std::condition_variable cv;
  bool down = false;
  os::IoResult receive(std::span<std::uint8_t>) override {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return down; });
    return {0, os::IoStatus::ended, {}};
  }
  os::IoResult send_all(ByteView) override { return {0, os::IoStatus::failed, "pipe broke"}; }
  void shutdown() override {
    {
      // The flag changes under the mutex so that a reader between its check and its sleep cannot
      // miss the wake-up.
      std::lock_guard lock(mutex);
      down = true;
    }
    cv.notify_all();
  }
};

// A phone that stopped reading: a send waits until the link shuts down.
struct UnreadTransport final : ClosableTransport {
  std::mutex mutex;
  std::condition_variable cv;
  bool down = false;
  os::IoResult receive(std::span<std::uint8_t>) override { return wait_down(); }
  os::IoResult send_all(ByteView) override { return wait_down(); }
  void shutdown() override {
    {
      std::lock_guard lock(mutex);
      down = true;
    }
    cv.notify_all();
  }
  // Shared by receive and send_all, so one shutdown releases both of the link's threads.
  os::IoResult wait_down() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return down; });
    return {0, os::IoStatus::ended, {}};
  }
};

TEST(LinkFailures, AQueueNobodyReadsClosesTheLinkInsteadOfGrowing) {
  testing::TempDir dir;
  auto [sender, receiver] = engine::make_channel<LinkMessage>();
  LinkOptions options;
  // A fixed sentence keeps the expected reason independent of the default texts.
  options.texts.broke_sending = [](std::string_view e) { return "sending: " + std::string(e); };
  StartResult started = start_link(std::make_unique<UnreadTransport>(), 1, dir.path(),
                                   [tx = sender](LinkMessage m) { tx.send(std::move(m)); }, options);
  ASSERT_TRUE(started.link);
  const std::string text(64 * 1024, 'x');
  std::size_t sent = 0;
  // Stops at twice the queue's limit, so a link that never closes fails the check below instead of
  // looping forever. sent also counts the message that went over the limit, hence the extra
  // text.size() in the bound.
  for (; sent < 2 * max_queued_control_bytes / text.size() && !started.link->closed(); ++sent) {
    started.link->send_message(text);
  }
  EXPECT_TRUE(started.link->closed());
  // Beyond the queue, the writer holds at most a record being sealed and one being sent.
  EXPECT_LE(sent * text.size(), max_queued_control_bytes + 2 * max_piece + text.size());
  std::optional<LinkMessage> got = receiver.receive_for(20s);
  ASSERT_TRUE(got);
  ASSERT_TRUE(std::holds_alternative<Closed>(got->report));
  EXPECT_EQ(std::get<Closed>(got->report).reason, "sending: the other side stopped reading");
  EXPECT_TRUE(started.link->wait_until_stopped(20s));
}

TEST(LinkFailures, SilenceAndSendErrorsGiveTheirSentences) {
  testing::TempDir dir;
  // The transport is moved into the link, so each case can run only once.
  struct Case {
    std::unique_ptr<ClosableTransport> transport;
    bool send;
    std::string reason;
  };
  Case cases[2];
  cases[0] = {std::make_unique<SilentTransport>(), false, "silent 20"};
  cases[1] = {std::make_unique<BrokenTransport>(), true, "sending: pipe broke"};
  for (Case& c : cases) {
    auto [sender, receiver] = engine::make_channel<LinkMessage>();
    LinkOptions options;
    options.texts.silent = [](int n) { return "silent " + std::to_string(n); };
    options.texts.broke_sending = [](std::string_view e) { return "sending: " + std::string(e); };
    StartResult started = start_link(std::move(c.transport), 1, dir.path(),
                                     [tx = sender](LinkMessage m) { tx.send(std::move(m)); }, options);
    ASSERT_TRUE(started.link);
    // The broken transport fails only when something is sent; the silent one ends the link through
    // its reads alone.
    if (c.send) started.link->send_message("x");
    std::optional<LinkMessage> got;
    // Skips other reports until the closing one. A timeout leaves got empty, which the next check
    // catches.
    while ((got = receiver.receive_for(20s)) && !std::holds_alternative<Closed>(got->report)) {
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<Closed>(got->report).reason, c.reason);
    EXPECT_TRUE(started.link->wait_until_stopped(20s));
  }
}

}  // namespace
}  // namespace quillimar::link
