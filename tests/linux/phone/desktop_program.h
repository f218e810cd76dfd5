#pragma once
// The shipped quillimar-desktop as its user's session starts it, from a test: a home, XDG
// folders and runtime folder of its own, a settings file that names the download folder, no
// display (Qt's offscreen platform) and a system bus of the test's choosing.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::testing {

class DesktopHome {
 public:
  // Makes the folders under `folder` and the settings file: this download folder, English, no
  // welcome, nothing that reaches the internet.
  DesktopHome(const std::filesystem::path& folder, const std::filesystem::path& downloads);

  // The program's log file as it stands.
  std::string log_text() const;
  // How often the log has this text.
  std::size_t log_count(std::string_view part) const;
  // The test's own environment without its display and session bus, with this home's folders
  // and the system bus given.
  std::vector<std::string> environment(const std::string& system_bus) const;

 private:
  std::filesystem::path home_;
};

class RunningProgram {
 public:
  // Its output goes to `output`, added to what is there.
  RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::filesystem::path& output);
  // Killed when it still runs: a test that stops early leaves nothing behind.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void signal(int number);
  // Its exit status ("exit 0", "killed by SIGSEGV") once it ended within the limit; nothing otherwise.
  std::optional<std::string> ended_within(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<std::string> ended_;
};

}  // namespace quillimar::testing
