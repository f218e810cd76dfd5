/*
 * Detects Wine by an ntdll.dll export that Windows itself lacks; on other platforms the answer is
 * no.
 */
#include "support/wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillimar::testing {

bool running_under_wine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace quillimar::testing
