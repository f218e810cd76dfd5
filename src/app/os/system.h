#pragma once
// The few system calls behind the data folder's files, the log and the failure hook.
// Implemented once for Windows (system_win32.cpp) and once for other systems (system_posix.cpp).
#include <filesystem>
#include <string>
#include <string_view>

namespace quillimar::app::sys {

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime local_time_now();

// Renames from onto to, replacing it; false when that failed (from is then left alone).
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// What describes this machine; values that cannot be read are empty.
struct MachineFacts {
  bool windows = false;
  std::string manufacturer;     // Windows: SystemManufacturer; elsewhere DMI sys_vendor
  std::string product;          // SystemProductName; DMI product_name
  std::string build_number;     // Windows: CurrentBuildNumber
  std::string display_version;  // Windows: DisplayVersion
  std::string os_release;       // elsewhere: the text of os-release
};
MachineFacts read_machine_facts();

// Calls report with a short description of a fatal signal or hardware fault before the
// program goes down the way it would have without the handler.
void install_fatal_fault_handlers(void (*report)(std::string_view what));

}  // namespace quillimar::app::sys
