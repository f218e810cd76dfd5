// The console edition's side of the folder helpers and system calls on Linux and other
// POSIX systems (XDG folders, the host name, DMI and os-release).
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/text/utf8.h"
#include "app/util/folders.h"
#include "app/os/system.h"

namespace quillimar::app {

namespace {

// A file that is absent or unreadable gives an empty string, which read_machine_facts passes on as
// an unknown value.
std::string read_small_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class PosixFolders final : public FolderSystem {
 public:
  bool windows_rules() const override { return false; }

  std::optional<std::filesystem::path> known_folder(KnownFolder which) override {
    if (which != KnownFolder::downloads) return std::nullopt;
    const auto home = environment("HOME").value_or("");
    const auto config = xdg_config_home(*this);
    if (!config) return std::nullopt;
    std::ifstream in(*config / "user-dirs.dirs", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return xdg_download_dir(text.str(), home);
  }

  std::optional<std::string> environment(std::string_view name) override {
    // The copy supplies the terminating zero that getenv needs and a string_view may lack. A value
    // that is not valid UTF-8 counts as unset, while one that is set but empty comes back as an
    // empty string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  }

  std::filesystem::path temp_folder() override {
    std::error_code error;
    // The form with an error code does not throw when the configured folder is unusable; /tmp
    // stands in then.
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
  }

  std::optional<std::string> host_name() override {
    char name[256] = {};
    // The last byte is held back and stays zero, so a name that was cut to fit is still
    // terminated.
    if (gethostname(name, sizeof name - 1) != 0 || !text::is_valid_utf8(name)) return std::nullopt;
    return std::string(name);
  }

  std::vector<std::string> ui_languages() override { return {}; }
};

}  // namespace

FolderSystem& system_folders() {
  static PosixFolders folders;
  return folders;
}

namespace sys {

LocalTime local_time_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0. The milliseconds come from the same clock reading
  // as the seconds, so they belong together: 42,700,000 ns gives 42.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename swaps the target in one step, but cannot move a file to another file system.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

MachineFacts read_machine_facts() {
  MachineFacts facts;
  facts.manufacturer = std::string(text::trim_white_space(read_small_file("/sys/class/dmi/id/sys_vendor")));
  facts.product = std::string(text::trim_white_space(read_small_file("/sys/class/dmi/id/product_name")));
  facts.os_release = read_small_file("/etc/os-release");
  if (facts.os_release.empty()) facts.os_release = read_small_file("/usr/lib/os-release");
  return facts;
}

namespace {

// A signal handler receives no context of its own, so the callback is kept here.
void (*fault_report)(std::string_view) = nullptr;

void on_fatal_signal(int number) {
  // Best effort: the process is going down anyway.
  char text[64];
  std::snprintf(text, sizeof text, "fatal signal %d (%s)", number, strsignal(number));
  // The text lies on this stack frame, so the callback must not keep the view.
  if (fault_report != nullptr) fault_report(text);
  // With the default action back in place, raising the signal again ends the process with the
  // status, and the core dump where enabled, that it would have had without the handler.
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void install_fatal_fault_handlers(void (*report)(std::string_view what)) {
  // Stored before the first handler is installed; a signal arriving in between would otherwise go
  // unreported.
  fault_report = report;
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // RESETHAND restores the default action on entry, so a second fault of the same kind inside
    // the report ends the process instead of looping. NODEFER leaves the signal unblocked, so that
    // fault and the raise take effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(number, &action, nullptr);
  }
}

}  // namespace sys
}  // namespace quillimar::app
