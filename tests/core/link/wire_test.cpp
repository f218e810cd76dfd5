/*
 * Checks the byte format of frames and sealed records by writing them into memory and reading them
 * back. A FrameWriter, or bytes laid out by hand, fills a MemoryTransport; a PlainSource reads
 * from it, and a SealedSource on top of that opens the records that follow the key frame. Whoever
 * reads has to alternate: read_frame_header, then read or take for exactly the header's length, or
 * payload bytes would be parsed as the next header.
 */
#include "core/link/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/crypto/crypto.h"

namespace quillimar::link {
namespace {

// Bytes written are kept; reads hand them back in small, uneven pieces.
struct MemoryTransport final : Transport {
  Bytes bytes;
  std::size_t read_at = 0;
  // The most the next receive gives out. It changes after each call, so headers and records arrive
  // split at many different places.
  std::size_t piece = 7;
  os::IoResult receive(std::span<std::uint8_t> into) override {
    if (read_at == bytes.size()) return {0, os::IoStatus::ended, {}};
    const std::size_t n = std::min({into.size(), bytes.size() - read_at, piece});
    std::memcpy(into.data(), bytes.data() + read_at, n);
    read_at += n;
    // Runs 7, 22, 67, 202 and so on, wrapping below 70,001. The added 1 keeps it above zero; a
    // zero would make receive report success with no bytes.
    piece = piece * 3 % 70'001 + 1;
    return {n, os::IoStatus::ok, {}};
  }
  os::IoResult send_all(ByteView data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return {data.size(), os::IoStatus::ok, {}};
  }
};

const Bytes key(32, 0x42);

// Most significant byte first, the order of the length fields: 262,145 goes out as 00 04 00 01.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads frames until the source throws, then compares the failure's text. The loop has no other
// way out, so it suits only input that must end in a ReadFailure.
void expect_failure(MemoryTransport& wire, bool sealed, const std::string& text) {
  PlainSource plain(wire);
  SealedSource sealed_source(plain, key);
  ByteSource& source = sealed ? static_cast<ByteSource&>(sealed_source) : plain;
  try {
    for (;;) {
      const FrameHeader header = read_frame_header(source);
      Bytes payload(header.length);
      source.read(payload);
    }
  } catch (const ReadFailure& failure) {
    EXPECT_EQ(failure.text, text);
    return;
  }
}

TEST(Wire, FramesCrossSealedRecordsAndComeBackWhole) {
  MemoryTransport wire;
  FrameWriter writer(wire);
  writer.message("plain before the key");
  writer.key_marker(key);
  writer.message("sealed");
  // A full piece with its 13-byte header is larger than one record's plaintext, so it has to cross
  // into a second record.
  Bytes piece(max_piece);
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 31);
  writer.begin(9, 600'000);
  writer.data(9, piece);  // its header sits at the end of the first record
  writer.end(9);
  // The writer may still hold gathered frames, and the reader sees only what has reached the
  // transport.
  writer.flush();

  PlainSource plain(wire);
  FrameHeader header = read_frame_header(plain);
  ASSERT_EQ(header.type, FrameType::message);
  std::string text(header.length, '\0');
  plain.read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(text, "plain before the key");
  EXPECT_EQ(read_frame_header(plain).type, FrameType::key);

  // Built on the same plain source, not on the wire: that source may already have buffered bytes
  // of the records behind the key frame.
  SealedSource sealed(plain, key);
  header = read_frame_header(sealed);
  ASSERT_EQ(header.type, FrameType::message);
  Bytes sealed_text(header.length);
  sealed.read(sealed_text);
  EXPECT_EQ(as_text(sealed_text), "sealed");
  header = read_frame_header(sealed);
  EXPECT_EQ(header.type, FrameType::begin);
  EXPECT_EQ(header.byte_count, 600'000u);
  header = read_frame_header(sealed);
  ASSERT_EQ(header.type, FrameType::data);
  ASSERT_EQ(header.length, max_piece);
  Bytes got(header.length);
  sealed.read(got);
  EXPECT_EQ(got, piece);
  header = read_frame_header(sealed);
  EXPECT_EQ(header.type, FrameType::end);
  EXPECT_EQ(header.id, 9);
}

// Sealed records of the plaintext, cut at the given places.
Bytes sealed_stream(ByteView plaintext, const std::vector<std::size_t>& cuts) {
  crypto::GcmKey gcm(key);
  Bytes stream;
  std::size_t from = 0;
  std::uint64_t counter = 0;
  // A cut is the end of a record, so the cuts must ascend and the last must be the plaintext's
  // size, or the tail is left out. Two equal cuts in a row give an empty record.
  for (std::size_t cut : cuts) {
    Bytes record;
    // The counter starts at 0 and goes up by one for each record; the reader counts along, so a
    // skipped or repeated number would not open.
    gcm.seal(counter++, plaintext.subspan(from, cut - from), record);
    put_u32(stream, static_cast<std::uint32_t>(record.size()));
    stream.insert(stream.end(), record.begin(), record.end());
    from = cut;
  }
  return stream;
}

// A piece can come back in two parts when it crosses records. Joining them lets a test compare
// content without knowing where the split fell.
Bytes joined(const Pieces& pieces) {
  Bytes out(pieces[0].begin(), pieces[0].end());
  out.insert(out.end(), pieces[1].begin(), pieces[1].end());
  return out;
}

// Lays out D frames by hand: the letter, an 8-byte id, a 4-byte length, then the data. The closing
// P is a keep-alive frame, which tells taken_pieces where to stop.
Bytes data_frames(FileId id, const std::vector<Bytes>& pieces) {
  Bytes stream;
  for (const Bytes& piece : pieces) {
    stream.push_back('D');
    for (int shift = 56; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(id >> shift));
    put_u32(stream, static_cast<std::uint32_t>(piece.size()));
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  stream.push_back('P');
  return stream;
}

// The seed shifts the pattern, so pieces with different small seeds cannot be mistaken for each
// other.
Bytes counting(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// Takes the file data of every D frame until the P that ends the stream.
std::vector<Bytes> taken_pieces(MemoryTransport& wire) {
  PlainSource plain(wire);
  SealedSource sealed(plain, key);
  std::vector<Bytes> pieces;
  for (FrameHeader header = read_frame_header(sealed); header.type == FrameType::data;
       header = read_frame_header(sealed)) {
    pieces.push_back(joined(sealed.take(header.length)));
  }
  return pieces;
}

TEST(Wire, FileDataComesBackWhereverTheRecordsAreCut) {
  const std::vector<Bytes> pieces = {counting(100, 1), counting(5, 2)};
  const Bytes plaintext = data_frames(3, pieces);
  // Two records cut at every place (an empty record where the cut is at an end), and records so
  // small that a piece crosses many of them.
  std::vector<std::vector<std::size_t>> cuttings;
  // The plaintext is 13 + 100 + 13 + 5 + 1 = 132 bytes, so this makes 133 streams, with cuts
  // inside headers as well as inside data.
  for (std::size_t cut = 0; cut <= plaintext.size(); ++cut) cuttings.push_back({cut, plaintext.size()});
  std::vector<std::size_t> small;
  // Cuts at 7, 14 and so on to 126, with 132 added after the loop: 19 records. Stopping below the
  // size keeps the last cut from appearing twice.
  for (std::size_t cut = 7; cut < plaintext.size(); cut += 7) small.push_back(cut);
  small.push_back(plaintext.size());
  cuttings.push_back(small);
  for (const auto& cuts : cuttings) {
    MemoryTransport wire;
    wire.bytes = sealed_stream(plaintext, cuts);
    EXPECT_EQ(taken_pieces(wire), pieces) << "first cut at " << cuts.front();
  }
}

TEST(Wire, RecordsOpenedWhereTheyLieStayWholeWhileTheNextArrives) {
  // Full records, and short ones at a file's end, move each record's place in the reader's
  // buffer around; a piece that crosses two records must find both intact.
  MemoryTransport wire;
  FrameWriter writer(wire);
  writer.key_marker(key);
  std::vector<Bytes> pieces;
  for (unsigned i = 0; i < 24; ++i) {
    // Every third piece is full. The others vary, as with 77,778 bytes for i = 1 and 48,965 for i
    // = 4; the added 1 rules out an empty piece.
    pieces.push_back(counting(i % 3 == 0 ? max_piece : (i * 77'777) % max_piece + 1, i));
    writer.data(1, pieces.back());
    // Flushing here ends a record early, which leaves short records among the full ones.
    if (i % 4 == 1) writer.flush();
  }
  writer.keep_alive();
  writer.flush();
  PlainSource plain(wire);
  ASSERT_EQ(read_frame_header(plain).type, FrameType::key);
  SealedSource sealed(plain, key);
  for (const Bytes& piece : pieces) {
    const FrameHeader header = read_frame_header(sealed);
    ASSERT_EQ(header.type, FrameType::data);
    // Compared before the next header is read, since reading on may reuse the buffer the piece
    // lies in.
    ASSERT_EQ(joined(sealed.take(header.length)), piece);
  }
  EXPECT_EQ(read_frame_header(sealed).type, FrameType::keep_alive);
}

TEST(Wire, DataTakenBeforeTheKeyDoesNotHoldBackWhatFollows) {
  // File data read in plain mode, then more bytes than the reader's buffer holds.
  MemoryTransport wire;
  FrameWriter writer(wire);
  writer.data(4, counting(10, 3));
  const std::string text(max_message_length, 'p');
  writer.message(text);
  writer.keep_alive();
  writer.flush();
  PlainSource plain(wire);
  FrameHeader header = read_frame_header(plain);
  ASSERT_EQ(header.type, FrameType::data);
  EXPECT_EQ(joined(plain.take(header.length)), counting(10, 3));
  header = read_frame_header(plain);
  ASSERT_EQ(header.type, FrameType::message);
  std::string got(header.length, '\0');
  plain.read(std::span(reinterpret_cast<std::uint8_t*>(got.data()), got.size()));
  EXPECT_EQ(got, text);
  EXPECT_EQ(read_frame_header(plain).type, FrameType::keep_alive);
}

TEST(Wire, AnEmptySealedRecordIsAccepted) {
  MemoryTransport wire;
  // 16 bytes is the tag alone, with no plaintext, and so the shortest record there can be.
  put_u32(wire.bytes, 16);
  crypto::GcmKey gcm(key);
  Bytes record;
  gcm.seal(0, {}, record);
  wire.bytes.insert(wire.bytes.end(), record.begin(), record.end());
  Bytes second;
  const std::uint8_t p = 'P';
  // The empty record used up counter 0, so this one needs 1.
  gcm.seal(1, std::span(&p, 1), second);
  put_u32(wire.bytes, static_cast<std::uint32_t>(second.size()));
  wire.bytes.insert(wire.bytes.end(), second.begin(), second.end());

  PlainSource plain(wire);
  SealedSource sealed(plain, key);
  // The reader has to go on to the second record for its byte, not take the empty one for the end.
  EXPECT_EQ(read_frame_header(sealed).type, FrameType::keep_alive);
}

TEST(Wire, ReaderLimits) {
  struct Case {
    Bytes bytes;
    bool sealed;
    std::string failure;
  };
  Bytes long_message = {'M'};
  // These lengths lie just outside the limits, and no payload follows them. The refusal must
  // therefore come from the header alone; a reader that went for the payload first would report a
  // closed connection.
  put_u32(long_message, 1'048'577);
  Bytes long_piece = {'D', 0, 0, 0, 0, 0, 0, 0, 1};
  put_u32(long_piece, 262'145);
  Bytes top_bit_piece = {'D', 0, 0, 0, 0, 0, 0, 0, 1};
  // Held in a signed 32-bit number this length would be negative and slip under an upper limit.
  put_u32(top_bit_piece, 0x80000000u);
  Bytes short_record;
  put_u32(short_record, 15);
  Bytes long_record;
  put_u32(long_record, 262'161);
  Bytes bad_tag;
  put_u32(bad_tag, 20);
  // A permitted length of 20 with all the bytes there, so the failure comes from opening the
  // record: 4 bytes of data under a tag that does not match.
  bad_tag.resize(bad_tag.size() + 20, 0);
  const Case cases[] = {
      {{'Z'}, false, "unknown frame 90"},
      {long_message, false, "message of 1048577 bytes"},
      {long_piece, false, "file part of 262145 bytes"},
      {top_bit_piece, false, "file part of 2147483648 bytes"},
      {short_record, true, "bad sealed record (15 bytes)"},
      {long_record, true, "bad sealed record (262161 bytes)"},
      {bad_tag, true, std::string(record_failed_text)},
      {{'M', 0, 0}, false, "the connection was closed"},
  };
  for (const Case& c : cases) {
    MemoryTransport wire;
    wire.bytes = c.bytes;
    expect_failure(wire, c.sealed, c.failure);
  }
}

TEST(Wire, TheLongestMessageIsAccepted) {
  MemoryTransport wire;
  FrameWriter writer(wire);
  writer.key_marker(key);
  // With its 5-byte header this text is too long for four full records, so a single read has to
  // gather it from at least five.
  const std::string text(max_message_length, 'q');
  writer.message(text);
  writer.flush();
  PlainSource plain(wire);
  ASSERT_EQ(read_frame_header(plain).type, FrameType::key);
  SealedSource sealed(plain, key);
  const FrameHeader header = read_frame_header(sealed);
  EXPECT_EQ(header.length, max_message_length);
  Bytes got(header.length);
  sealed.read(got);
  EXPECT_EQ(as_text(got), text);
}

}  // namespace
}  // namespace quillimar::link
