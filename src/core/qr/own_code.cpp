#include "core/qr/own_code.h"

#include "core/crypto/crypto.h"
#include "core/qr/typed_code.h"

namespace quillimar::qr {

namespace {

std::string random_network_text(std::size_t length) {
  std::string text;
  const Bytes bytes = crypto::random_bytes(2 * length);
  for (std::size_t i = 0; i < length; ++i) {
    // Two bytes per character keep the choice nearly even: 65536 values over 55 characters give
    // each one 1191 or 1192.
    const unsigned value = (unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1];
    text += network_text_alphabet[value % network_text_alphabet.size()];
  }
  return text;
}

}  // namespace

OwnNetwork choose_own_network(std::uint16_t listening_port) {
  OwnNetwork own;
  if (typed_code_port_index(listening_port)) {
    own.typed_code = make_typed_code();
    DerivedNetwork derived = derive_network(*own.typed_code);
    own.network_name = std::move(derived.network_name);
    own.passphrase = std::move(derived.passphrase);
    own.code_secret = std::move(derived.code_secret);
    return own;
  }
  own.network_name = "DIRECT-" + random_network_text(2) + "-Quillimar";
  own.passphrase = random_network_text(12);
  own.code_secret = crypto::hex(crypto::random_bytes(16));
  return own;
}

}  // namespace quillimar::qr
