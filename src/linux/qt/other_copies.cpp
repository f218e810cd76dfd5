#include "linux/qt/other_copies.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quillimar::linux_qt {

namespace {

// The process's short name, as the system gives every process's to everyone.
std::string process_name(const std::filesystem::path& folder) {
  std::ifstream file(folder / "comm");
  std::string name;
  std::getline(file, name);
  return name;
}

}  // namespace

bool another_copy_running() {
  const std::string own = process_name("/proc/self");
  const std::string own_pid = std::to_string(getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid == own_pid || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (process_name(entry.path()) == own) return true;
  }
  return false;
}

}  // namespace quillimar::linux_qt
