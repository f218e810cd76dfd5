/*
 * Builds the tree of commands on CLI11 and remembers which function runs each one. add and
 * add_group fill the tree before parsing; afterwards chosen finds the command that was typed and
 * run_of gives its function.
 */
#include "cli/command.h"

namespace quillimar::cli {

Commands::Commands() : program_("Moves files, folders and texts between this computer and a phone or another computer.",
                                "quillimar") {
  // Options of the program itself (--language) may follow any command's words.
  program_.fallthrough();
  program_.require_subcommand(0, 1);
  // "/work/a.jpg" is a path, also on Windows, never an option.
  program_.allow_windows_style_options(false);
}

CLI::App& Commands::add(CLI::App& parent, const std::string& name, const std::string& summary,
                        const std::string& details, Run run) {
  CLI::App* command = parent.add_subcommand(name, summary);
  if (!details.empty()) command->footer(details + "\n");
  // The key is the subcommand's address, which holds because CLI11 keeps each subcommand in its
  // own allocation.
  runs_.emplace(command, std::move(run));
  return *command;
}

CLI::App& Commands::add_group(CLI::App& parent, const std::string& name, const std::string& summary) {
  CLI::App* group = parent.add_subcommand(name, summary);
  group->require_subcommand(0, 1);
  return *group;
}

// For "quillimar log hide x" this goes from the program to log to hide; with no command typed it
// gives the program itself.
const CLI::App& Commands::chosen() const {
  const CLI::App* at = &program_;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  return *at;
}

// Gives null for the program and for groups, which have no function.
const Run* Commands::run_of(const CLI::App& command) const {
  const auto found = runs_.find(&command);
  return found == runs_.end() ? nullptr : &found->second;
}

}  // namespace quillimar::cli
