// Frames as the link's reader takes them off the wire, plain and inside sealed records.
#include <algorithm>
#include <cstring>

#include "core/link/wire.h"

namespace {

using namespace quillimar;

struct MemoryTransport final : link::Transport {
  ByteView bytes;
  std::size_t at = 0;
  os::IoResult receive(std::span<std::uint8_t> into) override {
    if (at == bytes.size()) return {0, os::IoStatus::ended, {}};
    // Uneven pieces, as a socket gives them.
    const std::size_t n = std::min({into.size(), bytes.size() - at, std::size_t{1} + at % 13});
    std::memcpy(into.data(), bytes.data() + at, n);
    at += n;
    return {n, os::IoStatus::ok, {}};
  }
  os::IoResult send_all(ByteView data) override { return {data.size(), os::IoStatus::ok, {}}; }
};

const Bytes key(32, 0x5A);

void read_all(link::ByteSource& source) {
  Bytes payload;
  try {
    for (;;) {
      const link::FrameHeader header = link::read_frame_header(source);
      if (header.length > link::max_message_length) __builtin_trap();
      payload.resize(header.length);
      source.read(payload);
    }
  } catch (const link::ReadFailure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  ByteView rest(data + 1, size - 1);
  MemoryTransport wire;
  Bytes sealed_stream;
  if (mode % 3 == 2) {
    // The input is cut into plaintexts sealed with the right key, so the frames inside
    // records get exercised; a set bit in the mode skips a counter now and then.
    crypto::GcmKey gcm(key);
    std::uint64_t counter = 0;
    while (!rest.empty()) {
      const std::size_t n = std::min<std::size_t>(rest.size(), 1 + rest[0] * 3u);
      Bytes record(4);
      gcm.seal(counter++, rest.subspan(1, n - 1), record);
      const auto length = static_cast<std::uint32_t>(record.size() - 4);
      for (int i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
      sealed_stream.insert(sealed_stream.end(), record.begin(), record.end());
      rest = rest.subspan(n);
      if ((mode & 0x80) != 0 && counter % 5 == 4) ++counter;
    }
    wire.bytes = sealed_stream;
  } else {
    wire.bytes = rest;
  }
  link::PlainSource plain(wire);
  if (mode % 3 == 0) {
    read_all(plain);
  } else {
    link::SealedSource sealed(plain, key);
    read_all(sealed);
  }
  return 0;
}
