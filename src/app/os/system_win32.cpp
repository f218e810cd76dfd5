// Windows' side of the folder helpers and of the system calls behind the log and settings.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <csignal>
#include <cstdio>
#include <system_error>

#include "app/util/folders.h"
#include "app/os/system.h"
#include "core/text/utf16.h"

namespace quillimar::app {

namespace {

std::u16string_view as_u16(const wchar_t* text, std::size_t size) {
  // wchar_t is 16 bits wide on Windows, like char16_t, so the length carries over. Nothing is
  // copied: the text must outlive the view.
  return {reinterpret_cast<const char16_t*>(text), size};
}

std::optional<std::string> utf8_of(const wchar_t* text, std::size_t size) {
  return text::utf8_from_utf16(as_u16(text, size));
}

std::optional<std::wstring> wide_of(std::string_view text) {
  const auto wide = text::utf16_from_utf8(text);
  if (!wide) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(wide->data()), wide->size());
}

class Win32Folders final : public FolderSystem {
 public:
  bool windows_rules() const override { return true; }

  std::optional<std::filesystem::path> known_folder(KnownFolder which) override {
    PWSTR path = nullptr;
    // Every value other than local_app_data selects the Downloads folder.
    const auto& id = which == KnownFolder::local_app_data ? FOLDERID_LocalAppData : FOLDERID_Downloads;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') folder = std::filesystem::path(path);
    // The path has to be released even when the call failed; null is allowed. folder already holds
    // its own copy.
    CoTaskMemFree(path);
    return folder;
  }

  std::optional<std::string> environment(std::string_view name) override {
    const auto wide_name = wide_of(name);
    if (!wide_name) return std::nullopt;
    std::wstring value(256, L'\0');
    for (;;) {
      // A size of 0 means either an unset variable or an empty one, and only the last error tells
      // them apart. It is cleared first because a successful call may leave an old value there.
      SetLastError(ERROR_SUCCESS);
      const DWORD size = GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      // On success size excludes the terminating zero; when the buffer is too small it is the size
      // needed, including it. A value of 300 characters first gives 301, the buffer grows to 301,
      // and the second call gives 300 and returns. The loop covers a value that grows in between.
      if (size < value.size()) return utf8_of(value.data(), size);
      value.resize(size);
    }
  }

  std::filesystem::path temp_folder() override {
    using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
    // GetTempPath2W is looked up at run time because older Windows versions lack it, and linking
    // to it directly would keep the program from starting there.
    static const auto get_temp_path2 = reinterpret_cast<GetTempPath2>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD size = get_temp_path2 != nullptr ? get_temp_path2(MAX_PATH + 1, buffer)
                                                 : GetTempPathW(MAX_PATH + 1, buffer);
    // Zero is a failure, and a size above MAX_PATH means the path did not fit, so the buffer is
    // not used in either case.
    if (size == 0 || size > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buffer, size));
  }

  std::optional<std::string> host_name() override {
    wchar_t buffer[256] = {};
    // Goes in as the buffer's capacity and comes back as the name's length without the terminating
    // zero.
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, buffer, &size)) return std::nullopt;
    return utf8_of(buffer, size);
  }

  std::vector<std::string> ui_languages() override {
    ULONG count = 0;
    ULONG length = 0;
    // The first call, without a buffer, only asks for the length; the second fills the buffer with
    // names that each end in a zero, followed by one more zero.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0) return {};
    std::wstring buffer(length, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &length)) return {};
    return split_zero_separated(as_u16(buffer.data(), buffer.size()));
  }
};

}  // namespace

FolderSystem& system_folders() {
  static Win32Folders folders;
  return folders;
}

namespace sys {

LocalTime local_time_now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without the flag the move fails when the target exists. Moving to another volume fails as
  // well, since copying is not allowed here.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

namespace {

std::string registry_text(const wchar_t* key, const wchar_t* value) {
  wchar_t buffer[256] = {};
  // Counted in bytes, so 512 for 256 characters. A value that does not fit makes the call fail and
  // gives an empty string, just like one that is absent.
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS)
    return {};
  // The returned byte count includes the terminator, so the length is found by looking for the
  // first zero.
  std::size_t size = 0;
  while (size < 256 && buffer[size] != L'\0') ++size;
  return utf8_of(buffer, size).value_or("");
}

}  // namespace

MachineFacts read_machine_facts() {
  MachineFacts facts;
  facts.windows = true;
  const wchar_t* bios = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
  const wchar_t* version = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  facts.manufacturer = registry_text(bios, L"SystemManufacturer");
  facts.product = registry_text(bios, L"SystemProductName");
  facts.build_number = registry_text(version, L"CurrentBuildNumber");
  facts.display_version = registry_text(version, L"DisplayVersion");
  return facts;
}

namespace {

// Neither handler below can be given extra data, so the callback is kept here.
void (*fault_report)(std::string_view) = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  char text[64];
  // An access violation, for example, reads "unhandled exception 0xC0000005"; without a record the
  // code is written as 0.
  std::snprintf(text, sizeof text, "unhandled exception 0x%08lX",
                info != nullptr && info->ExceptionRecord != nullptr
                    ? static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode)
                    : 0ul);
  if (fault_report != nullptr) fault_report(text);
  // Passes the exception on, so the system's usual crash handling still takes place after the
  // report.
  return EXCEPTION_CONTINUE_SEARCH;
}

void on_fatal_signal(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "fatal signal %d", number);
  if (fault_report != nullptr) fault_report(text);
  // The default action is restored before the signal is raised again, so the process ends there
  // instead of coming back to this handler.
  std::signal(number, SIG_DFL);
  std::raise(number);
}

}  // namespace

void install_fatal_fault_handlers(void (*report)(std::string_view what)) {
  // Set before any handler is in place, so that none of them can run and find it null.
  fault_report = report;
  // The filter covers hardware faults on every thread. The C runtime on Windows keeps handlers for
  // SIGSEGV, SIGILL and SIGFPE per thread, so those below serve the calling thread, while
  // SIGABRT's holds for the whole process.
  SetUnhandledExceptionFilter(on_unhandled_exception);
  for (int number : {SIGSEGV, SIGILL, SIGFPE, SIGABRT}) std::signal(number, on_fatal_signal);
}

}  // namespace sys
}  // namespace quillimar::app
