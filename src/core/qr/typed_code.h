#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/qr/code_info.h"

namespace quillimar::qr {

// Characters that cannot be mistaken for one another; position carries meaning.
inline constexpr std::string_view typed_code_alphabet = "ACDEFHJKMNPQRTWXY34679";
inline constexpr std::array<std::uint16_t, 4> typed_code_ports = {47575, 38575, 29575, 18575};

// Where a port stands among the typed codes' ports, or nothing for any other port.
std::optional<std::size_t> typed_code_port_index(std::uint16_t port);

// The typed codes' port `steps` after this one, round the list; this one is among them.
std::uint16_t typed_code_port_after(std::uint16_t port, std::size_t steps);

// The first eight alphabet characters in the text, upper-cased; everything else dropped.
std::string normalise_typed_code(std::string_view text);

// An eight-character typed code, or nothing (a text with "://" is never one).
std::optional<std::string> read_typed_code(std::string_view text);

// "XXXX-XXXX" for display.
std::string show_typed_code(std::string_view text);

// A fresh code of this PC's own: its eighth character sits at an odd position.
std::string make_typed_code();

struct DerivedNetwork {
  std::string network_name;
  std::string passphrase;
  std::string code_secret;
};

// Network name, passphrase and secret from a normalised eight-character code.
DerivedNetwork derive_network(std::string_view typed_code);

CodeInfo code_info_from_typed_code(std::string_view typed_code);

}  // namespace quillimar::qr
