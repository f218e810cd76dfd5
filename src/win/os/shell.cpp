#include "win/os/shell.h"

#include "core/text/utf16.h"

namespace quillimar::win::os {

void shell_open(const std::wstring& target) {
  ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<std::string> clipboard_text(HWND owner) {
  if (!OpenClipboard(owner)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      const std::size_t most = GlobalSize(data) / 2;
      std::size_t n = 0;
      while (n < most && units[n] != 0) ++n;
      text = text::utf8_from_utf16(std::u16string_view(units, n));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace quillimar::win::os
