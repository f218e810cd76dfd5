#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/qr/code_info.h"

namespace quillimar::qr {

enum class ScannedKind { TypedCode, CodeLink, NotOurs };

// What the scan window makes of a scanned, pictured or typed text.
ScannedKind classify_scanned_text(std::string_view text);

// A code the engine can use: a link first, else an eight-character typed code; a text
// with "://" is a link or nothing.
struct UsableCode {
  CodeInfo info;
  std::optional<std::string> typed_code;  // set when the code was typed
};
std::optional<UsableCode> usable_code_from_text(std::string_view text);

}  // namespace quillimar::qr
