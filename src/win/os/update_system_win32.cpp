#include <windows.h>

#include <algorithm>
#include <vector>

#include "win/os/update_system.h"
#include "win/os/windows_text.h"

namespace quillimar::desktop::update {
namespace {

std::string last_error_text() {
  // Read before anything else, because the calls that build the text could replace the thread's
  // last error.
  const DWORD error = GetLastError();
  return windows_error_text(error, system_message(error));
}

StepError step(bool ok) { return ok ? std::nullopt : StepError(last_error_text()); }

class WindowsUpdateSystem : public UpdateSystem {
 public:
  bool exists(const std::filesystem::path& file) override {
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  StepError write_file(const std::filesystem::path& file, ByteView bytes) override {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error_text();
    StepError error;
    for (std::size_t at = 0; at < bytes.size() && !error;) {
      // Writes at most 1 MiB at a time, so 2.5 MiB goes out in three calls. The position moves on
      // by what was really written, which may be less than asked.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
      DWORD written = 0;
      if (!WriteFile(handle, bytes.data() + at, want, &written, nullptr)) error = last_error_text();
      at += written;
    }
    // The bytes must have reached the disk before the step counts as done. The handle is closed
    // even after an error, and the first error is the one reported.
    if (!error && !FlushFileBuffers(handle)) error = last_error_text();
    if (!CloseHandle(handle) && !error) error = last_error_text();
    return error;
  }

  StepError remove_file(const std::filesystem::path& file) override { return step(DeleteFileW(file.c_str())); }

  StepError rename_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Without flags the move fails if the target exists or lies on another volume.
    return step(MoveFileExW(from.c_str(), to.c_str(), 0));
  }

  StepError copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return step(CopyFileW(from.c_str(), to.c_str(), TRUE));
  }


  StepError start_program(const std::filesystem::path& program, std::string_view argument) override {
    // The quoted program path becomes the new process's first argument. CreateProcessW may write
    // into this buffer, so it cannot be a constant string.
    std::wstring command = L"\"" + program.native() + L"\" " + win::os::wide(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
      return last_error_text();
    // Closing these handles does not end the new process; it runs on by itself.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::nullopt;
  }
};

}  // namespace

UpdateSystem& windows_update_system() {
  static WindowsUpdateSystem system;
  return system;
}

}  // namespace quillimar::desktop::update
