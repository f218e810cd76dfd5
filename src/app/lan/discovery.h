#pragma once
// Finding the computer that shows a code on the local network, and answering for it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/lan/discovery_message.h"
#include "app/os/datagram.h"
#include "core/bytes.h"

namespace quillimar::app::lan {

using LogLine = std::function<void(const std::string&)>;

// Answers requests for one code while it lives; nothing listens before or after.
class CodeAnswerer {
 public:
  CodeAnswerer(SecretBytes code_secret, std::uint16_t listening_port, LogLine log,
               std::uint16_t udp_port = discovery_port);
  ~CodeAnswerer();
  CodeAnswerer(const CodeAnswerer&) = delete;
  CodeAnswerer& operator=(const CodeAnswerer&) = delete;

 private:
  void answer_until_interrupted();

  SecretBytes code_secret_;
  std::uint16_t listening_port_;
  LogLine log_;
  std::unique_ptr<net::DatagramSocket> socket_;
  std::thread thread_;
};

struct FoundComputer {
  std::uint32_t address = 0;  // host order
  std::uint16_t port = 0;     // where it listens for the code
};

struct FindPlan {
  int tries = 6;
  std::chrono::milliseconds between{500};
  std::uint16_t udp_port = discovery_port;
};

// Asks every local network, and this machine itself, a few times; the first answer that
// proves it holds the code's secret wins.
std::optional<FoundComputer> find_code_on_network(ByteView code_secret, const FindPlan& plan = {});

}  // namespace quillimar::app::lan
