#include "app/lan/discovery.h"

#include <algorithm>
#include <vector>

#include "core/crypto/crypto.h"

namespace quillimar::app::lan {

namespace {

constexpr std::uint32_t everyone_here = 0xFFFFFFFF;

// Each network's own broadcast address reaches it even without a default route; the limited
// broadcast and loopback cover the rest.
std::vector<std::uint32_t> request_targets() {
  std::vector<std::uint32_t> targets{net::loopback_address, everyone_here};
  for (const net::LocalAddress& a : net::local_addresses()) {
    if (a.broadcast != 0 && std::find(targets.begin(), targets.end(), a.broadcast) == targets.end()) {
      targets.push_back(a.broadcast);
    }
  }
  return targets;
}

}  // namespace

CodeAnswerer::CodeAnswerer(SecretBytes code_secret, std::uint16_t listening_port, LogLine log, std::uint16_t udp_port)
    : code_secret_(std::move(code_secret)), listening_port_(listening_port), log_(std::move(log)) {
  std::string error;
  socket_ = net::DatagramSocket::open(udp_port, error);
  if (!socket_) {
    log_("Discovery: can't answer on UDP port " + std::to_string(udp_port) + " (" + error +
         "); the other computer needs --peer");
    // No thread is started here, and the destructor tells this case by the empty socket.
    return;
  }
  thread_ = std::thread([this] { answer_until_interrupted(); });
}

CodeAnswerer::~CodeAnswerer() {
  if (!socket_) return;
  // The thread waits in receive without a time limit, so it must be interrupted before the join,
  // and joined before the socket and secret it uses go away.
  socket_->interrupt();
  thread_.join();
}

void CodeAnswerer::answer_until_interrupted() {
  while (const std::optional<net::Datagram> got = socket_->receive(std::nullopt)) {
    const std::optional<FindRequest> request = read_find_request(got->bytes);
    if (!request || !request_is_for(*request, code_secret_.view())) continue;
    socket_->send_to(got->from, got->from_port, make_here_answer(code_secret_.view(), request->nonce, listening_port_));
  }
}

std::optional<FoundComputer> find_code_on_network(ByteView code_secret, const FindPlan& plan) {
  std::string error;
  const std::unique_ptr<net::DatagramSocket> socket = net::DatagramSocket::open(0, error);
  if (!socket) return std::nullopt;
  // One nonce serves all rounds, so a late answer to an earlier request still counts.
  const std::string nonce = crypto::hex(crypto::random_bytes(16));
  const std::string request = make_find_request(code_secret, nonce);
  const std::vector<std::uint32_t> targets = request_targets();
  for (int attempt = 0; attempt < plan.tries; ++attempt) {
    for (std::uint32_t target : targets) socket->send_to(target, plan.udp_port, request);
    const auto round_ends = std::chrono::steady_clock::now() + plan.between;
    for (auto now = std::chrono::steady_clock::now(); now < round_ends; now = std::chrono::steady_clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(round_ends - now);
      // Rounding down can leave 0 ms when, say, 0.4 ms remain, so the wait is at least 1 ms. A
      // datagram that fails the check only uses up time: the loop waits on for the rest of the
      // round.
      const std::optional<net::Datagram> got = socket->receive(std::max(left, std::chrono::milliseconds(1)));
      if (!got) break;
      if (const auto port = read_here_answer(got->bytes, code_secret, nonce)) return FoundComputer{got->from, *port};
    }
  }
  return std::nullopt;
}

}  // namespace quillimar::app::lan
