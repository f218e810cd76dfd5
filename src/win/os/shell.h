#pragma once
// Shell helpers: opening a path or address, the clipboard.
#include <optional>
#include <string>

#include "win/os/windows.h"

namespace quillimar::win::os {

void shell_open(const std::wstring& target);
// CF_UNICODETEXT up to its zero; nothing when there is none or the clipboard is busy.
std::optional<std::string> clipboard_text(HWND owner);

}  // namespace quillimar::win::os
