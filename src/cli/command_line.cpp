/*
 * Runs one command line from arguments to exit code. All commands are registered in a tree, the
 * parser picks one and fills its options, the language is applied, and then the chosen command's
 * Run is called. Help requests and wrong usage leave this path early, with the overview, a
 * command's own page or a message pointing to the right --help.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <optional>

#include "cli/command.h"
#include "cli/language_option.h"
#include "cli/say.h"

namespace quillimar::cli {

namespace {

// "code parse" for the command parse under code.
std::string command_words(const CLI::App& command) {
  // Walks up from the command and puts each parent's name in front. The program itself has no
  // parent and is left out, so its own words are empty.
  std::string words;
  for (const CLI::App* at = &command; at != nullptr && at->get_parent() != nullptr; at = at->get_parent())
    words = at->get_name() + (words.empty() ? "" : " " + words);
  return words;
}

// An empty group hides a command from the overview, as with "help".
bool listed(const CLI::App& command) { return !command.get_group().empty(); }

// One line per command under the group (the whole program, or e.g. "code").
std::string command_lines(const Commands& commands, const CLI::App& group) {
  std::string lines;
  // With a filter, get_subcommands gives every registered command that passes it; without one it
  // would give only those found on the command line.
  for (const CLI::App* command : group.get_subcommands([](const CLI::App*) { return true; })) {
    if (!listed(*command)) continue;
    // No Run means a group: its commands are listed in its place, without a line for the group.
    if (commands.run_of(*command) == nullptr) {
      lines += command_lines(commands, *command);
      continue;
    }
    std::string words = command_words(*command);
    // "code parse" is padded from 10 to 22 characters so that the descriptions line up. A longer
    // name still gets one space.
    words.resize(std::max<std::size_t>(words.size() + 1, 22), ' ');
    lines += "  " + words + command->get_description() + "\n";
  }
  return lines;
}

std::string overview(const Commands& commands) {
  return "usage: quillimar [--language TAG] COMMAND [ARGS...]\n\n" +
         commands.program().get_description() + "\n\ncommands:\n" +
         command_lines(commands, commands.program()) +
         "\nRun 'quillimar COMMAND --help' for a command's details.\n";
}

std::string see_help(const CLI::App& command) {
  const std::string words = command_words(command);
  return " (see 'quillimar " + words + (words.empty() ? "" : " ") + "--help')";
}

// Arguments nobody took: an unknown command or option, or one argument too many.
std::string unexpected(const Commands& commands, const CLI::App& command) {
  const std::vector<std::string> left = commands.program().remaining(true);
  const std::string first = left.empty() ? std::string() : left.front();
  if (first.starts_with("-")) return "unknown option '" + first + "'";
  // Under a group the leftover word was meant as a command: "code frob" gives "unknown command
  // 'code frob'". Under a command with a Run it is one argument too many, so "code parse A B"
  // complains about 'B'.
  if (commands.run_of(command) == nullptr) {
    const std::string words = command_words(command);
    return "unknown command '" + words + (words.empty() ? "" : " ") + first + "'";
  }
  return "unexpected argument '" + first + "'";
}

int usage_error(const Commands& commands, const CLI::ParseError& error) {
  const CLI::App& command = commands.chosen();
  const std::string message =
      dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr ? unexpected(commands, command) : error.what();
  return complain(message + see_help(command), exit_usage);
}

}  // namespace

int run_command_line(std::vector<std::string> args) {
  Commands commands;
  std::optional<std::string> language;
  // The option writes into the local `language` during parsing; the value is applied only further
  // down.
  add_language_option(commands.program(), language);
  // The overview lists commands in the order they are added here.
  add_code_commands(commands);
  add_session_commands(commands);
  add_qr_command(commands);
  add_scan_command(commands);
  add_settings_command(commands);
  add_log_commands(commands);
  add_catalogue_commands(commands);
  add_version_command(commands);
  // "quillimar help" as well as "quillimar --help".
  bool help_word = false;
  commands.program().add_subcommand("help")->group("")->callback([&] { help_word = true; });

  // {"code", "parse", "X"} is handed over as {"X", "parse", "code"}.
  std::reverse(args.begin(), args.end());  // the parser takes them from the back
  try {
    commands.program().parse(args);
  } catch (const CLI::CallForHelp&) {
    const CLI::App& command = commands.chosen();
    // The program's help() passes on to the chosen subcommand, which gives that command's own
    // page.
    print_out(&command == &commands.program() ? overview(commands) : commands.program().help());
    return exit_ok;
  } catch (const CLI::CallForAllHelp&) {
    print_out(overview(commands));
    return exit_ok;
  } catch (const CLI::ParseError& error) {
    return usage_error(commands, error);
  }
  // Must come before the Run lookup: "help" was added without a Run and would otherwise be treated
  // as a group lacking a command.
  if (help_word) {
    print_out(overview(commands));
    return exit_ok;
  }
  // Comes before any Run so that the command's texts are already in the chosen language; a failure
  // here ends the program with the code it gives.
  if (const auto failed = apply_language(language)) return *failed;
  const CLI::App& command = commands.chosen();
  if (const Run* run = commands.run_of(command)) return (*run)();
  if (&command == &commands.program()) {
    complain("give a command", exit_usage);
    print_err(overview(commands));
    return exit_usage;
  }
  complain("'" + command_words(command) + "' needs one of its commands:", exit_usage);
  print_err(command_lines(commands, command));
  return exit_usage;
}

}  // namespace quillimar::cli
