#include <cstdio>
#include <exception>
#include <string>

#include "cli/command.h"
#include "cli/language_option.h"
#include "cli/os/console.h"
#include "app/log/failure_hook.h"
#include "app/log/log_file.h"

namespace quillimar::cli {

const std::vector<Command>& all_commands() {
  static const std::vector<Command> commands = {
      code_parse_command(),
      code_make_command(),
      version_command(),
      settings_command(),
      log_hide_command(),
      catalogue_show_command(),
      qr_command(),
      scan_command(),
      show_code_command(),
      use_code_command(),
  };
  return commands;
}

bool wants_help(const Args& args) {
  for (const auto& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

static std::string joined_words(const Command& command) {
  std::string text;
  for (auto word : command.words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

void print_command_help(const Command& command) {
  std::printf("usage: quillimar %s%s%.*s\n\n%.*s\n", joined_words(command).c_str(),
              command.usage.empty() ? "" : " ", static_cast<int>(command.usage.size()),
              command.usage.data(), static_cast<int>(command.summary.size()),
              command.summary.data());
}

static void print_overview() {
  std::printf("usage: quillimar [--language TAG] COMMAND [ARGS...]\n\nMoves files, folders and texts between this computer and a phone.\n\ncommands:\n");
  for (const auto& command : all_commands())
    std::printf("  %-24s %.*s\n", joined_words(command).c_str(),
                static_cast<int>(command.summary.size()), command.summary.data());
  std::printf("\nRun 'quillimar COMMAND --help' for a command's details.\n");
}

static int run(int argc, char** argv) {
  Args args(argv + 1, argv + argc);
  if (const auto failed = take_global_options(args)) return *failed;
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_overview();
    return args.empty() ? 2 : 0;
  }
  // The command whose words match the longest prefix of the arguments.
  const Command* best = nullptr;
  for (const auto& command : all_commands()) {
    if (command.words.size() > args.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < command.words.size(); ++i) match = match && args[i] == command.words[i];
    if (match && (best == nullptr || command.words.size() > best->words.size())) best = &command;
  }
  if (best == nullptr) {
    std::fprintf(stderr, "quillimar: unknown command '%s' (see 'quillimar --help')\n", args[0].c_str());
    return 2;
  }
  Args rest(args.begin() + static_cast<std::ptrdiff_t>(best->words.size()), args.end());
  if (wants_help(rest)) {
    print_command_help(*best);
    return 0;
  }
  return best->run(rest);
}

}  // namespace quillimar::cli

int main(int argc, char** argv) {
  quillimar::cli::prepare_console();
  // A failure on any thread leaves its PANIC line in the log.
  quillimar::app::install_failure_hook(quillimar::app::process_log());
  try {
    return quillimar::cli::run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quillimar: %s\n", error.what());
    return 1;
  }
}
