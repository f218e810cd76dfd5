#pragma once
// Frames and sealed records: how each direction of a link is put on and taken off the wire.
// Readers throw ReadFailure and writers WriteFailure; the link's threads turn them into a close.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/crypto/crypto.h"
#include "core/link/reports.h"
#include "core/os/socket.h"

namespace quillimar::link {

inline constexpr std::size_t max_message_length = 1'048'576;
inline constexpr std::size_t max_piece = 262'144;         // D frame data, and a record's plaintext
inline constexpr std::size_t min_record_length = 16;      // L: ciphertext + tag
inline constexpr std::size_t max_record_length = 262'160;
inline constexpr std::size_t record_wire_size = 4 + max_record_length;  // length field, then L

enum class FrameType : std::uint8_t {
  message = 0x4D,     // M
  key = 0x4B,         // K
  keep_alive = 0x50,  // P
  begin = 0x42,       // B
  data = 0x44,        // D
  end = 0x45,         // E
  cancel = 0x58,      // X
};

enum class FailureKind {
  silent,  // the socket's time limit ran out
  ended,   // the other side closed the connection
  failed,  // anything else; text says what
};

struct ReadFailure : std::exception {
  ReadFailure(FailureKind k, std::string t) : kind(k), text(std::move(t)) {}
  const char* what() const noexcept override { return text.c_str(); }
  FailureKind kind;
  std::string text;
};

struct WriteFailure : std::exception {
  explicit WriteFailure(std::string t) : text(std::move(t)) {}
  const char* what() const noexcept override { return text.c_str(); }
  std::string text;
};

inline constexpr std::string_view record_failed_text =
    "a sealed record didn't check out (changed or out of order)";

// What a link reads from and writes to (a socket; tests may put something else behind it).
class Transport {
 public:
  virtual ~Transport() = default;
  virtual os::IoResult receive(std::span<std::uint8_t> into) = 0;
  virtual os::IoResult send_all(ByteView bytes) = 0;
};

// Up to two spans that together hold one piece of file data.
using Pieces = std::array<ByteView, 2>;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the whole span or throws ReadFailure.
  virtual void read(std::span<std::uint8_t> into) = 0;
  // The next n bytes (at most max_piece) where they lie, valid until the next call.
  virtual Pieces take(std::size_t n) = 0;
};

// Buffered reads from a transport. The buffer holds three whole records, so a record can
// always be received in one place while the one before it is still in use.
class PlainSource final : public ByteSource {
 public:
  explicit PlainSource(Transport& transport);
  void read(std::span<std::uint8_t> into) override;
  Pieces take(std::size_t n) override;
  // The next n bytes (at most record_wire_size) in one place; they stay put until the
  // next call of in_place, whatever is read in between.
  std::span<std::uint8_t> in_place(std::size_t n);

 private:
  // Receives until n bytes are there, all of them after begin_ in the buffer.
  void fill(std::size_t n);
  Transport& transport_;
  Bytes buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t kept_begin_ = 0;  // the last in_place bytes
  std::size_t kept_end_ = 0;
};

// Reads the plaintexts of sealed records, numbered from 0, as one stream. Records are opened
// where they were received.
class SealedSource final : public ByteSource {
 public:
  SealedSource(PlainSource& raw, ByteView key);
  void read(std::span<std::uint8_t> into) override;
  // One span, or two when the bytes continue in the next record; copied together only when
  // the peer's records are so small that they cross more than two.
  Pieces take(std::size_t n) override;

 private:
  void next_record();
  std::size_t left() const { return plain_.size() - used_; }
  PlainSource& raw_;
  crypto::GcmKey key_;
  std::uint64_t counter_ = 0;
  std::span<std::uint8_t> plain_;
  std::size_t used_ = 0;
  Bytes gathered_;
};

// One frame's type and fixed fields. For message and data frames `length` bytes follow.
struct FrameHeader {
  FrameType type{};
  FileId id = 0;
  std::uint64_t byte_count = 0;  // begin
  std::uint32_t length = 0;      // message, data
};

// Reads and checks the next frame header: unknown types and lengths over the limits throw.
FrameHeader read_frame_header(ByteSource& source);

std::uint32_t read_u32(ByteView bytes);
std::uint64_t read_u64(ByteView bytes);

// Writes frames in plain mode until start_sealing, then as sealed records of up to
// max_piece plaintext bytes. Each record is sealed piece by piece straight into the socket
// buffer, which holds one whole record.
class FrameWriter {
 public:
  explicit FrameWriter(Transport& transport);

  void message(std::string_view text);
  // Writes K in the current mode, flushes, and seals everything after it with this key.
  void key_marker(ByteView send_key);
  void keep_alive();
  void begin(FileId id, std::uint64_t byte_count);
  void data(FileId id, ByteView bytes);
  void end(FileId id);
  void cancel(FileId id);

  // Seals what is pending and sends the socket buffer.
  void flush();
  bool sealed() const { return key_ != nullptr; }

 private:
  void write(ByteView bytes);
  void finish_record();
  void to_socket(ByteView bytes);
  void send_buffer();

  Transport& transport_;
  Bytes out_;
  std::size_t out_used_ = 0;
  std::unique_ptr<crypto::GcmKey> key_;
  std::uint64_t counter_ = 0;
  std::size_t record_plain_ = 0;  // plaintext bytes in the record being sealed
};

}  // namespace quillimar::link
