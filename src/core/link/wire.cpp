#include "core/link/wire.h"

#include <algorithm>
#include <cstring>

namespace quillimar::link {

namespace {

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

PlainSource::PlainSource(Transport& transport) : transport_(transport), buffer_(socket_buffer_size) {}

void PlainSource::read(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    if (begin_ == end_) {
      // Large reads (the body of a sealed record) skip the buffer: one copy less.
      if (into.size() >= buffer_.size() / 4) {
        const os::IoResult got = transport_.receive(into);
        if (got.status != os::IoStatus::ok || got.bytes == 0) throw failure_of(got);
        into = into.subspan(got.bytes);
        continue;
      }
      const os::IoResult got = transport_.receive(buffer_);
      if (got.status != os::IoStatus::ok || got.bytes == 0) throw failure_of(got);
      begin_ = 0;
      end_ = got.bytes;
    }
    const std::size_t n = std::min(into.size(), end_ - begin_);
    std::memcpy(into.data(), buffer_.data() + begin_, n);
    begin_ += n;
    into = into.subspan(n);
  }
}

SealedSource::SealedSource(ByteSource& raw, ByteView key) : raw_(raw), key_(key) {
  record_.reserve(max_record_length);
  plain_.reserve(max_piece);
}

void SealedSource::read(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    if (used_ == plain_.size()) {
      next_record();
      continue;
    }
    const std::size_t n = std::min(into.size(), plain_.size() - used_);
    std::memcpy(into.data(), plain_.data() + used_, n);
    used_ += n;
    into = into.subspan(n);
  }
}

void SealedSource::next_record() {
  std::uint8_t header[4];
  raw_.read(header);
  const std::uint32_t length = read_u32(header);
  if (length < min_record_length || length > max_record_length) {
    throw ReadFailure(FailureKind::failed, "bad sealed record (" + std::to_string(length) + " bytes)");
  }
  record_.resize(length);
  raw_.read(record_);
  if (!key_.open(counter_, record_, plain_)) {
    throw ReadFailure(FailureKind::failed, std::string(record_failed_text));
  }
  ++counter_;
  used_ = 0;
}

FrameHeader read_frame_header(ByteSource& source) {
  std::uint8_t fields[16];
  source.read(std::span(fields, 1));
  FrameHeader header;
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

FrameWriter::FrameWriter(Transport& transport) : transport_(transport) {
  out_.reserve(socket_buffer_size);
}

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
  flush();
  key_ = std::make_unique<crypto::GcmKey>(send_key);
  counter_ = 0;
  pending_.reserve(max_piece);
  record_.reserve(4 + max_piece + crypto::tag_size);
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
  seal_pending();
  send_buffer();
}

void FrameWriter::write(ByteView bytes) {
  if (!key_) {
    to_socket(bytes);
    return;
  }
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), max_piece - pending_.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (pending_.size() == max_piece) seal_pending();
  }
}

void FrameWriter::seal_pending() {
  if (!key_ || pending_.empty()) return;
  record_.resize(4);
  key_->seal(counter_++, pending_, record_);
  put_u32(record_.data(), static_cast<std::uint32_t>(record_.size() - 4));
  pending_.clear();
  to_socket(record_);
}

void FrameWriter::to_socket(ByteView bytes) {
  if (out_.size() + bytes.size() > socket_buffer_size) send_buffer();
  if (bytes.size() >= socket_buffer_size) {
    const os::IoResult sent = transport_.send_all(bytes);
    if (sent.status != os::IoStatus::ok) throw WriteFailure(sent.error);
    return;
  }
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void FrameWriter::send_buffer() {
  if (out_.empty()) return;
  const os::IoResult sent = transport_.send_all(out_);
  out_.clear();
  if (sent.status != os::IoStatus::ok) throw WriteFailure(sent.error);
}

}  // namespace quillimar::link
