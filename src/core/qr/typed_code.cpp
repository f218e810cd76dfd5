#include "core/qr/typed_code.h"

#include <algorithm>

#include "core/crypto/crypto.h"
#include "quillimar/build_settings.h"

namespace quillimar::qr {

namespace {

constexpr std::uint32_t derivation_iterations = 200'000;
constexpr std::size_t typed_code_length = 8;

std::size_t position_in_alphabet(char c) { return typed_code_alphabet.find(c); }

}  // namespace

std::optional<std::size_t> typed_code_port_index(std::uint16_t port) {
  const auto found = std::find(typed_code_ports.begin(), typed_code_ports.end(), port);
  if (found == typed_code_ports.end()) return std::nullopt;
  return static_cast<std::size_t>(found - typed_code_ports.begin());
}

std::uint16_t typed_code_port_after(std::uint16_t port, std::size_t steps) {
  return typed_code_ports[(typed_code_port_index(port).value() + steps) % typed_code_ports.size()];
}

std::string normalise_typed_code(std::string_view text) {
  std::string code;
  for (char c : text) {
    if (code.size() == typed_code_length) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (position_in_alphabet(c) != std::string_view::npos) code += c;
  }
  return code;
}

std::optional<std::string> read_typed_code(std::string_view text) {
  // Must come before normalising, which would otherwise pick eight usable letters out of a link.
  if (text.find("://") != std::string_view::npos) return std::nullopt;
  std::string code = normalise_typed_code(text);
  if (code.size() != typed_code_length) return std::nullopt;
  return code;
}

std::string show_typed_code(std::string_view text) {
  std::string code = normalise_typed_code(text);
  // Four characters or fewer get no dash, so "ACDE" stays as it is and a fifth gives "ACDE-F".
  if (code.size() >= 5) code.insert(4, "-");
  return code;
}

std::string make_typed_code() {
  std::string code;
  while (code.size() < typed_code_length) {
    for (std::uint8_t byte : crypto::random_bytes(16)) {
      if (code.size() == typed_code_length) break;
      // 242 = 11 x 22 values keep every character equally likely.
      if (byte > 241) continue;
      const std::size_t position = byte % typed_code_alphabet.size();
      // The last character must sit at an odd position, the mark code_info_from_typed_code reads
      // as made_by_pc. Even positions are redrawn, which leaves eleven equally likely characters.
      if (code.size() == typed_code_length - 1 && position % 2 == 0) continue;
      code += typed_code_alphabet[position];
    }
  }
  return code;
}

DerivedNetwork derive_network(std::string_view typed_code) {
  const std::string salt = build::typed_code_salt();
  const SecretBytes key = crypto::pbkdf2_hmac_sha256(as_bytes(typed_code), as_bytes(salt),
                                                     derivation_iterations, 32);
  const ByteView dk = key.view();
  DerivedNetwork network;
  network.network_name = "DIRECT-";
  // The 32 derived bytes are split without overlap: 0 to 15 for the secret, 16 to 23 for the
  // passphrase, 24 and 25 for the name.
  network.network_name += typed_code_alphabet[dk[24] % typed_code_alphabet.size()];
  network.network_name += typed_code_alphabet[dk[25] % typed_code_alphabet.size()];
  network.network_name += "-Quillimar";
  network.passphrase = crypto::hex(dk.subspan(16, 8));
  network.code_secret = crypto::hex(dk.first(16));
  return network;
}

CodeInfo code_info_from_typed_code(std::string_view typed_code) {
  DerivedNetwork network = derive_network(typed_code);
  CodeInfo info;
  info.network_name = std::move(network.network_name);
  info.passphrase = std::move(network.passphrase);
  info.code_secret = std::move(network.code_secret);
  // A typed code carries no port, so the first of the list is assumed.
  info.port = typed_code_ports[0];
  // back() is undefined on an empty view. Position 0 is even, so an empty code counts as not made
  // by a PC.
  const std::size_t last = typed_code.empty() ? 0 : position_in_alphabet(typed_code.back());
  info.made_by_pc = last != std::string_view::npos && last % 2 == 1;
  return info;
}

}  // namespace quillimar::qr
