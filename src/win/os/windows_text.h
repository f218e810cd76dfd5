#pragma once
// UTF-8 and Windows' UTF-16 text for the update bindings.
#include <optional>
#include <string>
#include <string_view>

#include "win/update/http.h"

namespace quillimar::update {

std::wstring wide_text(std::string_view text);
// The system's message for a Win32 error (also looked up in WinHTTP's messages); nothing when
// it has none.
std::optional<std::string> system_message(WinError error);

}  // namespace quillimar::update
