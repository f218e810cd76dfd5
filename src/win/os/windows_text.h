#pragma once
// UTF-8 and Windows' UTF-16 text.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/updates/http.h"

namespace quillimar::win::os {

// Empty when the text is not valid UTF-8.
std::wstring wide(std::string_view text);

}  // namespace quillimar::win::os

namespace quillimar::desktop::update {

// The system's message for a Win32 error (also looked up in WinHTTP's messages); nothing when
// it has none.
std::optional<std::string> system_message(WinError error);

}  // namespace quillimar::desktop::update
