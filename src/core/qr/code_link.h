#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/qr/code_info.h"

namespace quillimar::qr {

// The web link carried by this PC's QR code.
std::string build_code_link(const CodeInfo& info);

// The code inside a scanned text, or nothing when it is not one of our links.
std::optional<CodeInfo> parse_code_link(std::string_view text);

// Dotted decimal, and its reading (four parts 0..255 without leading zeros).
std::string ipv4_text(std::uint32_t address);
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
bool is_private_or_link_local(std::uint32_t address);

}  // namespace quillimar::qr
