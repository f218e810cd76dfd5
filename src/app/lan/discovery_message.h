#pragma once
// The two datagrams that find a computer showing a code on the local network. A request
// carries a fresh nonce and a tag keyed with the code's secret, an answer the listening port
// and a proof keyed the same way: neither carries the code or its secret, and only a program
// that holds the secret can make or check them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace quillimar::app::lan {

// UDP; the same number as the first typed-code port, so one rule per protocol opens both.
inline constexpr std::uint16_t discovery_port = 47575;

struct FindRequest {
  std::string nonce;  // 32 lower-case hex digits
  std::string tag;
};

std::string make_find_request(ByteView code_secret, std::string_view nonce);
std::optional<FindRequest> read_find_request(std::string_view datagram);
bool request_is_for(const FindRequest& request, ByteView code_secret);

std::string make_here_answer(ByteView code_secret, std::string_view nonce, std::uint16_t port);
// The port of an answer to this request made with this secret; nothing for any other.
std::optional<std::uint16_t> read_here_answer(std::string_view datagram, ByteView code_secret, std::string_view nonce);

}  // namespace quillimar::app::lan
