#include "desktop_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>

#include "app/settings/settings.h"
#include "support/files.h"
#include "support/wait_until.h"

extern char** environ;

namespace quillimar::testing {

namespace {

namespace fs = std::filesystem;

fs::path data_folder(const fs::path& home) { return home / "data" / "Quillimar"; }

// What the program's own environment must not take from the test's.
bool left_out(std::string_view variable) {
  for (std::string_view name : {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "DBUS_SYSTEM_BUS_ADDRESS=",
                                "HOME=", "XDG_", "QT_QPA_PLATFORM=", "ASAN_OPTIONS="})
    if (variable.starts_with(name)) return true;
  return false;
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by SIG") + sigabbrev_np(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

DesktopHome::DesktopHome(const fs::path& folder, const fs::path& downloads) : home_(folder) {
  fs::create_directories(home_ / "config");
  fs::create_directories(home_ / "runtime");
  fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  app::Settings settings;
  settings.name = "Desk";
  settings.download_dir = downloads;
  settings.welcomed = true;
  settings.language = "en";
  settings.auto_update = false;
  const std::optional<std::string> text = app::settings_text(settings);
  if (!text) throw std::runtime_error("the settings have no file form");
  write_file(data_folder(home_) / app::settings_file_name, *text);
}

std::string DesktopHome::log_text() const {
  const fs::path log = data_folder(home_) / "Quillimar log.txt";
  return fs::exists(log) ? read_file(log) : std::string();
}

std::size_t DesktopHome::log_count(std::string_view part) const {
  const std::string log = log_text();
  std::size_t count = 0;
  for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++count;
  return count;
}

std::vector<std::string> DesktopHome::environment(const std::string& system_bus) const {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (!left_out(*variable)) variables.emplace_back(*variable);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  variables.insert(variables.end(),
                   {"HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                    "XDG_DATA_HOME=" + (home_ / "data").string(), "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
                    "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus, "QT_QPA_PLATFORM=offscreen",
                    // Qt's platform plugins keep what they allocate until the process ends.
                    std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0"});
  return variables;
}

RunningProgram::RunningProgram(const fs::path& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, const fs::path& output) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const int failed = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0) throw std::runtime_error(program.string() + " could not start: " + std::strerror(failed));
}

RunningProgram::~RunningProgram() {
  if (ended_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

void RunningProgram::signal(int number) {
  if (!ended_) kill(pid_, number);
}

std::optional<std::string> RunningProgram::ended_within(std::chrono::milliseconds limit) {
  wait_until(
      [&] {
        int status = 0;
        if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) ended_ = status_text(status);
        return ended_.has_value();
      },
      limit);
  return ended_;
}

}  // namespace quillimar::testing
