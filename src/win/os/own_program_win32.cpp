/*
 * Finds the full path of the running program's file.
 */
#include "win/os/own_program.h"

#include <string>

#include "win/os/windows.h"

namespace quillimar::win::os {

std::filesystem::path own_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A cut path returns the full buffer size, so 260 characters grow to 520, then 1040, until it
    // fits.
    if (length < path.size()) return std::filesystem::path(path.substr(0, length));
    path.resize(path.size() * 2);
  }
}

}  // namespace quillimar::win::os
