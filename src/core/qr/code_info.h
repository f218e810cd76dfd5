#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace quillimar::qr {

// What a code tells the other device: the network to join, the port, and the secret.
struct CodeInfo {
  std::string network_name;         // s: begins "DIRECT-", 7 to 32 bytes
  std::string passphrase;           // p: 8 to 63 printable ASCII characters
  std::string code_secret;          // k: lower-case hex, 16 to 128 digits
  std::optional<std::string> name;  // n: at most 40 characters
  std::uint32_t frequency = 0;      // f: MHz, 0 when not given
  std::uint16_t port = 0;
  std::optional<std::uint32_t> phone_address;  // h: IPv4, host order
  bool made_by_pc = false;          // pc

  bool operator==(const CodeInfo&) const = default;
};

}  // namespace quillimar::qr
