/*
 * Converts the UTF-8 name to UTF-16 and gives it to a system function that is looked up once, on
 * first use.
 */
#include <windows.h>

#include <string>

namespace quillimar::os::detail {

void set_system_thread_name(const std::string& name) {
  // SetThreadDescription exists from Windows 10 1607 on; look it up so older loaders start.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  // This call only measures; the explicit length means no terminator is counted.
  const int size = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  }
  // An empty name still arrives here, as an empty string.
  set_description(GetCurrentThread(), wide.c_str());
}

}  // namespace quillimar::os::detail
