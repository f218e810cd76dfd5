#pragma once
// One end of a link spoken by hand, frame by frame, for tests that need exact bytes on the
// wire: plain or sealed with a key the test chose.
#include <memory>
#include <string>

#include "core/link/wire.h"
#include "core/os/socket.h"

namespace quillimar::testing {

class RawEnd {
 public:
  explicit RawEnd(os::Socket socket);
  // Over another transport; socket() is then not connected.
  explicit RawEnd(link::Transport& transport);

  os::Socket& socket() { return socket_; }
  link::FrameWriter& out() { return writer_; }
  // Reads frames (plain until start_reading_sealed).
  link::ByteSource& in() { return sealed_ ? static_cast<link::ByteSource&>(*sealed_) : plain_; }
  void start_reading_sealed(ByteView key);

  // Reads the next frame header and its payload (message text or data).
  link::FrameHeader read_frame(Bytes& payload);
  // Sends raw bytes as they are.
  void send_raw(ByteView bytes);

 private:
  struct SocketTransport final : link::Transport {
    explicit SocketTransport(os::Socket& s) : socket(s) {}
    os::IoResult receive(std::span<std::uint8_t> into) override { return socket.receive(into); }
    os::IoResult send_all(ByteView bytes) override { return socket.send_all(bytes); }
    os::Socket& socket;
  };
  os::Socket socket_;
  SocketTransport socket_transport_;
  link::Transport& transport_;
  link::PlainSource plain_;
  std::unique_ptr<link::SealedSource> sealed_;
  link::FrameWriter writer_;
};

}  // namespace quillimar::testing
