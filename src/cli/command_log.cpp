/*
 * Adds a "log" group whose "hide" command joins its arguments with single spaces and prints what
 * the log's name hiding makes of them.
 */
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/say.h"
#include "app/log/log_file.h"

namespace quillimar::cli {

void add_log_commands(Commands& commands) {
  CLI::App& log = commands.add_group(commands.program(), "log", "The log file");
  // Filled by the parser after this function has returned, so the callback's shared pointer keeps
  // the option's target alive.
  auto words = std::make_shared<std::vector<std::string>>();
  commands
      .add(log, "hide", "Print TEXT as the log would write it: names of files, folders and networks hidden.", "",
           [words] {
             std::string text;
             for (const auto& word : *words) text += (text.empty() ? "" : " ") + word;
             say(app::hide_names_in_text(text));
             return exit_ok;
           })
      .add_option("TEXT", *words, "the text, in one or more arguments")
      ->required();
}

}  // namespace quillimar::cli
