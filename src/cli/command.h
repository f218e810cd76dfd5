#pragma once
#include <functional>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

namespace quillimar::cli {

// Exit codes of every command.
enum Exit : int { exit_ok = 0, exit_failed = 1, exit_usage = 2 };

// What a command does once its arguments were read; gives the exit code.
using Run = std::function<int()>;

// The program's commands as a tree: groups such as "code" hold commands such as "code parse".
// Option values live in whatever the command's Run holds (its options point into it).
class Commands {
 public:
  Commands();

  CLI::App& program() { return program_; }
  const CLI::App& program() const { return program_; }
  // summary: one line for the overview; details: the rest of the command's own page.
  CLI::App& add(CLI::App& parent, const std::string& name, const std::string& summary,
                const std::string& details, Run run);
  CLI::App& add_group(CLI::App& parent, const std::string& name, const std::string& summary);

  // The command the arguments chose (the program itself when none), and its Run if it has one.
  const CLI::App& chosen() const;
  const Run* run_of(const CLI::App& command) const;

 private:
  CLI::App program_;
  std::map<const CLI::App*, Run> runs_;
};

// Each file adds its own commands.
void add_code_commands(Commands& commands);
void add_version_command(Commands& commands);
void add_settings_command(Commands& commands);
void add_log_commands(Commands& commands);
void add_catalogue_commands(Commands& commands);
void add_qr_command(Commands& commands);
void add_scan_command(Commands& commands);
void add_session_commands(Commands& commands);

}  // namespace quillimar::cli
