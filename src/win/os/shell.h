#pragma once
// Shell helpers: opening a path or address, the clipboard.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "win/os/windows.h"

namespace quillimar::win::os {

void shell_open(const std::wstring& target);
// CF_UNICODETEXT up to its zero; nothing when there is none or the clipboard is busy.
std::optional<std::string> clipboard_text(HWND owner);
// The text (line ends already CR LF) as the clipboard's CF_UNICODETEXT; false when it could
// not be written.
bool copy_to_clipboard(HWND owner, std::string_view text);
// Explorer opens the file's folder with the file selected.
void show_in_explorer(const std::filesystem::path& file);

}  // namespace quillimar::win::os
