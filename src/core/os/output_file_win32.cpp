/*
 * Writes byte pieces in order through a Win32 file handle, which create opens and close gives
 * back. The handle travels as std::intptr_t and as_handle turns it back for the system calls.
 */
#include <windows.h>

#include <algorithm>

#include "core/os/output_file.h"

namespace quillimar::os {

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

OutputFile OutputFile::create(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? OutputFile() : OutputFile(reinterpret_cast<std::intptr_t>(handle));
}

bool OutputFile::write(std::span<const std::span<const std::uint8_t>> pieces) {
  // Buffered files have no gathered write here: one call per piece.
  for (auto piece : pieces) {
    while (!piece.empty()) {
      // WriteFile takes a DWORD length, so a 2.5 GiB piece goes out as 1, 1 and 0.5 GiB.
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
      DWORD written = 0;
      // Zero bytes written counts as failure, since the loop would otherwise never advance.
      if (!WriteFile(as_handle(handle_), piece.data(), size, &written, nullptr) || written == 0) return false;
      piece = piece.subspan(written);
    }
  }
  return true;
}

bool OutputFile::close() {
  if (!valid()) return true;
  const BOOL closed = CloseHandle(as_handle(handle_));
  handle_ = invalid_handle;
  return closed != 0;
}

}  // namespace quillimar::os
