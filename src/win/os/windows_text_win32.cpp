#include <windows.h>

#include "core/text/utf16.h"
#include "win/os/windows_text.h"

namespace quillimar::win::os {

std::wstring wide(std::string_view text) {
  const auto utf16 = text::utf16_from_utf8(text);
  if (!utf16) return {};
  return std::wstring(reinterpret_cast<const wchar_t*>(utf16->data()), utf16->size());
}

}  // namespace quillimar::win::os

namespace quillimar::desktop::update {

std::optional<std::string> system_message(WinError error) {
  wchar_t* buffer = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  // With both sources flagged, WinHTTP's message table is searched first and the system's after
  // it; if the DLL is not loaded, the system's alone is used.
  if (winhttp != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a pointer to memory it allocates, so the
  // address of buffer is passed under a cast and LocalFree releases it below.
  const DWORD length = FormatMessageW(flags, winhttp, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::optional<std::string> message;
  if (length > 0 && buffer != nullptr)
    message = text::utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
  if (buffer != nullptr) LocalFree(buffer);
  return message;
}

}  // namespace quillimar::desktop::update
