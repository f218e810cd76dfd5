#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace quillimar::qr {

// The network values this PC puts into the code it shows.
struct OwnNetwork {
  std::optional<std::string> typed_code;  // only when listening on a typed-code port
  std::string network_name;
  std::string passphrase;
  std::string code_secret;
};

OwnNetwork choose_own_network(std::uint16_t listening_port);

// Network names and passphrases made at random use this alphabet.
inline constexpr std::string_view network_text_alphabet =
    "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

}  // namespace quillimar::qr
