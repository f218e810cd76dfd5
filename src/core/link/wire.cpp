/*
 * Turns frames into bytes for a transport and back, either plain or as sealed records. On the way
 * in, read_frame_header takes fixed fields from a ByteSource: PlainSource buffers what the
 * transport delivers, and SealedSource has it hold whole records in place, decrypts them there and
 * hands out views. On the way out, the frame methods of FrameWriter go through write, which passes
 * plain bytes on until key_marker sets a key and from then on encrypts into out_. Record numbers
 * are not sent, so both sides must count from 0 in step.
 */
#include "core/link/wire.h"

#include <algorithm>
#include <cstring>

namespace quillimar::link {

namespace {

// An ok result of 0 bytes also lands in the default case, with the result's own error text.
ReadFailure failure_of(const os::IoResult& result) {
  switch (result.status) {
    case os::IoStatus::would_block:
      return {FailureKind::silent, "nothing arrived in time"};
    case os::IoStatus::ended:
      return {FailureKind::ended, "the connection was closed"};
    default:
      return {FailureKind::failed, result.error};
  }
}

// Big-endian, filled from the last byte back: 262,160 (0x40010) becomes 00 04 00 10.
void put_u32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

void put_u64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 7; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

}  // namespace

std::uint32_t read_u32(ByteView bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[i];
  return value;
}

std::uint64_t read_u64(ByteView bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
  return value;
}

PlainSource::PlainSource(Transport& transport) : transport_(transport), buffer_(3 * record_wire_size) {}

void PlainSource::fill(std::size_t n) {
  if (begin_ + n > buffer_.size()) {
    // To the front; the kept bytes sit further on whenever this happens (three records fit).
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ - begin_ < n) {
    // Receiving stops short of kept bytes that lie ahead. Room remains even for the largest sealed
    // records: the move happens only with begin_ past 786,492 - 262,160 = 524,332, so a kept
    // record before the 4 header bytes starts past 262,168, and the next 262,160 bytes fit in
    // front of it.
    const bool kept_ahead = end_ < kept_begin_;
    const std::size_t limit = kept_ahead ? kept_begin_ : buffer_.size();
    const os::IoResult got = transport_.receive(std::span(buffer_.data() + end_, limit - end_));
    // Without the check for 0 bytes the loop could spin without progress.
    if (got.status != os::IoStatus::ok || got.bytes == 0) throw failure_of(got);
    end_ += got.bytes;
  }
}

void PlainSource::read(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    if (begin_ == end_) fill(1);
    const std::size_t n = std::min(into.size(), end_ - begin_);
    std::memcpy(into.data(), buffer_.data() + begin_, n);
    begin_ += n;
    into = into.subspan(n);
  }
}

std::span<std::uint8_t> PlainSource::in_place(std::size_t n) {
  fill(n);
  // Changed only after fill, so the previous record stays protected while this one arrives.
  kept_begin_ = begin_;
  kept_end_ = begin_ + n;
  begin_ = kept_end_;
  return std::span(buffer_.data() + kept_begin_, n);
}

Pieces PlainSource::take(std::size_t n) { return {in_place(n), {}}; }

SealedSource::SealedSource(PlainSource& raw, ByteView key) : raw_(raw), key_(key) {}

void SealedSource::read(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    // A record may hold nothing but its tag, so the loop checks again after each one.
    if (left() == 0) {
      next_record();
      continue;
    }
    const std::size_t n = std::min(into.size(), left());
    std::memcpy(into.data(), plain_.data() + used_, n);
    used_ += n;
    into = into.subspan(n);
  }
}

// With n = 100 and 30 bytes left, a next record of 70 or more gives views of 30 and 70; one of 50
// forces a gathered copy.
Pieces SealedSource::take(std::size_t n) {
  const ByteView first = plain_.subspan(used_, std::min(n, left()));
  used_ += first.size();
  if (first.size() == n) return {first, {}};
  next_record();
  const std::size_t rest = n - first.size();
  if (left() >= rest) {
    const ByteView second = plain_.subspan(used_, rest);
    used_ += rest;
    return {first, second};
  }
  gathered_.resize(n);
  // Must come before read: receiving a further record may overwrite the bytes first points to.
  std::memcpy(gathered_.data(), first.data(), first.size());
  read(std::span(gathered_).subspan(first.size()));
  return {gathered_, {}};
}

void SealedSource::next_record() {
  std::uint8_t header[4];
  raw_.read(header);
  const std::uint32_t length = read_u32(header);
  // Keeps the tag subtraction below from wrapping and the record within what in_place can hold.
  if (length < min_record_length || length > max_record_length) {
    throw ReadFailure(FailureKind::failed, "bad sealed record (" + std::to_string(length) + " bytes)");
  }
  const std::span<std::uint8_t> record = raw_.in_place(length);
  plain_ = record.first(length - crypto::tag_size);
  used_ = 0;
  if (!key_.open_in_place(counter_, plain_, record.last(crypto::tag_size))) {
    plain_ = {};
    throw ReadFailure(FailureKind::failed, std::string(record_failed_text));
  }
  // A lost, repeated or swapped record meets the wrong number here and fails to open.
  ++counter_;
}

FrameHeader read_frame_header(ByteSource& source) {
  std::uint8_t fields[16];
  source.read(std::span(fields, 1));
  FrameHeader header;
  // Any byte value fits the enum's underlying type; an unknown one matches no case and reaches the
  // throw at the end.
  header.type = static_cast<FrameType>(fields[0]);
  switch (header.type) {
    case FrameType::message: {
      source.read(std::span(fields, 4));
      const std::uint32_t length = read_u32(fields);
      if (length > max_message_length) {
        throw ReadFailure(FailureKind::failed, "message of " + std::to_string(length) + " bytes");
      }
      header.length = length;
      return header;
    }
    case FrameType::key:
    case FrameType::keep_alive:
      return header;
    case FrameType::begin:
      source.read(std::span(fields, 16));
      header.id = static_cast<FileId>(read_u64(fields));
      header.byte_count = read_u64(std::span(fields + 8, 8));
      return header;
    case FrameType::data: {
      source.read(std::span(fields, 12));
      header.id = static_cast<FileId>(read_u64(fields));
      const std::uint32_t length = read_u32(std::span(fields + 8, 4));
      if (length > max_piece) {
        throw ReadFailure(FailureKind::failed, "file part of " + std::to_string(length) + " bytes");
      }
      header.length = length;
      return header;
    }
    case FrameType::end:
    case FrameType::cancel:
      source.read(std::span(fields, 8));
      header.id = static_cast<FileId>(read_u64(fields));
      return header;
  }
  throw ReadFailure(FailureKind::failed, "unknown frame " + std::to_string(fields[0]));
}

FrameWriter::FrameWriter(Transport& transport) : transport_(transport), out_(record_wire_size) {}

void FrameWriter::message(std::string_view text) {
  std::uint8_t header[5];
  header[0] = static_cast<std::uint8_t>(FrameType::message);
  put_u32(header + 1, static_cast<std::uint32_t>(text.size()));
  write(header);
  write(as_bytes(text));
}

void FrameWriter::key_marker(ByteView send_key) {
  const std::uint8_t k = static_cast<std::uint8_t>(FrameType::key);
  write(std::span(&k, 1));
  // K must leave before the key changes, as the peer needs it in the old mode. Emptying out_ also
  // matters because the first sealed write restarts it at offset 4.
  flush();
  key_ = std::make_unique<crypto::GcmKey>(send_key);
  counter_ = 0;
}

void FrameWriter::keep_alive() {
  const std::uint8_t p = static_cast<std::uint8_t>(FrameType::keep_alive);
  write(std::span(&p, 1));
}

void FrameWriter::begin(FileId id, std::uint64_t byte_count) {
  std::uint8_t header[17];
  header[0] = static_cast<std::uint8_t>(FrameType::begin);
  put_u64(header + 1, static_cast<std::uint64_t>(id));
  put_u64(header + 9, byte_count);
  write(header);
}

void FrameWriter::data(FileId id, ByteView bytes) {
  std::uint8_t header[13];
  header[0] = static_cast<std::uint8_t>(FrameType::data);
  put_u64(header + 1, static_cast<std::uint64_t>(id));
  put_u32(header + 9, static_cast<std::uint32_t>(bytes.size()));
  write(header);
  write(bytes);
}

void FrameWriter::end(FileId id) {
  std::uint8_t header[9];
  header[0] = static_cast<std::uint8_t>(FrameType::end);
  put_u64(header + 1, static_cast<std::uint64_t>(id));
  write(header);
}

void FrameWriter::cancel(FileId id) {
  std::uint8_t header[9];
  header[0] = static_cast<std::uint8_t>(FrameType::cancel);
  put_u64(header + 1, static_cast<std::uint64_t>(id));
  write(header);
}

void FrameWriter::flush() {
  if (record_plain_ > 0) finish_record();
  send_buffer();
}

void FrameWriter::write(ByteView bytes) {
  if (!key_) {
    to_socket(bytes);
    return;
  }
  // Sealed: the bytes are encrypted straight from where they lie into the record that goes
  // to the socket, so nothing is copied on the way.
  while (!bytes.empty()) {
    if (record_plain_ == 0) {
      key_->begin_seal(counter_);
      // Leaves room for the length, which is known only when the record is finished.
      out_used_ = 4;
    }
    // A data frame of 262,144 bytes first puts its 13 header bytes in an empty record, then
    // 262,131 of its data; the last 13 start the next record and wait for a flush.
    const std::size_t n = std::min(bytes.size(), max_piece - record_plain_);
    key_->seal_piece(bytes.first(n), out_.data() + out_used_);
    out_used_ += n;
    record_plain_ += n;
    bytes = bytes.subspan(n);
    if (record_plain_ == max_piece) flush();
  }
}

void FrameWriter::finish_record() {
  key_->finish_seal(out_.data() + out_used_);
  out_used_ += crypto::tag_size;
  // The length covers ciphertext and tag but not itself: 13 plaintext bytes give 29, and 33 bytes
  // on the wire.
  put_u32(out_.data(), static_cast<std::uint32_t>(record_plain_ + crypto::tag_size));
  ++counter_;
  record_plain_ = 0;
}

void FrameWriter::to_socket(ByteView bytes) {
  // Pending bytes go first, so a large span sent directly below cannot overtake them.
  if (out_used_ + bytes.size() > out_.size()) send_buffer();
  if (bytes.size() >= out_.size()) {
    const os::IoResult sent = transport_.send_all(bytes);
    if (sent.status != os::IoStatus::ok) throw WriteFailure(sent.error);
    return;
  }
  std::memcpy(out_.data() + out_used_, bytes.data(), bytes.size());
  out_used_ += bytes.size();
}

void FrameWriter::send_buffer() {
  if (out_used_ == 0) return;
  const os::IoResult sent = transport_.send_all(ByteView(out_).first(out_used_));
  // Cleared before the check, so a later flush does not send the same bytes again after a failure.
  out_used_ = 0;
  if (sent.status != os::IoStatus::ok) throw WriteFailure(sent.error);
}

}  // namespace quillimar::link
