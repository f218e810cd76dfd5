#include "support/raw_end.h"

#include <stdexcept>

namespace quillimar::testing {

RawEnd::RawEnd(os::Socket socket)
    : socket_(std::move(socket)),
      socket_transport_(socket_),
      transport_(socket_transport_),
      plain_(transport_),
      writer_(transport_) {
  socket_.set_time_limits(std::chrono::seconds(20), std::chrono::seconds(20));
}

RawEnd::RawEnd(link::Transport& transport)
    : socket_transport_(socket_), transport_(transport), plain_(transport_), writer_(transport_) {}

void RawEnd::start_reading_sealed(ByteView key) {
  sealed_ = std::make_unique<link::SealedSource>(plain_, key);
}

link::FrameHeader RawEnd::read_frame(Bytes& payload) {
  const link::FrameHeader header = link::read_frame_header(in());
  // A frame without a payload leaves the buffer empty, with no read.
  payload.resize(header.length);
  if (header.length > 0) in().read(payload);
  return header;
}

void RawEnd::send_raw(ByteView bytes) {
  if (transport_.send_all(bytes).status != os::IoStatus::ok) throw std::runtime_error("raw send failed");
}

}  // namespace quillimar::testing
