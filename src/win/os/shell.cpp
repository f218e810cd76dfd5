/*
 * Passes paths and addresses to the Windows shell and moves text between UTF-8 and the clipboard's
 * UTF-16. Both clipboard functions open the clipboard and close it again before returning, since
 * no other program can use it in between.
 */
#include "win/os/shell.h"

#include <algorithm>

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
      // The block's size bounds the search in case its text has no closing zero: 8 bytes allow at
      // most 4 units.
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

bool copy_to_clipboard(HWND owner, std::string_view text) {
  const std::u16string units = text::utf16_from_utf8(text).value_or(u"");
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool copied = false;
  // One unit more for the closing zero, so "ab" takes 6 bytes.
  const std::size_t bytes = (units.size() + 1) * sizeof(char16_t);
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (auto* into = static_cast<char16_t*>(GlobalLock(block))) {
      std::copy(units.begin(), units.end(), into);
      into[units.size()] = 0;
      GlobalUnlock(block);
      copied = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!copied) GlobalFree(block);  // the clipboard owns it only once it was taken
  }
  CloseClipboard();
  return copied;
}

void show_in_explorer(const std::filesystem::path& file) {
  // The quotes keep a path with spaces or commas in one piece.
  const std::wstring parameters = L"/select,\"" + file.wstring() + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace quillimar::win::os
