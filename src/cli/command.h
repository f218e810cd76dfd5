#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::cli {

// Arguments after the command's own words.
using Args = std::vector<std::string>;

struct Command {
  std::vector<std::string_view> words;  // e.g. {"code", "parse"}
  std::string_view usage;               // the arguments, e.g. "TEXT"
  std::string_view summary;             // one line for --help
  std::function<int(const Args&)> run;  // exit code
};

// Every command of the console program, in the order --help lists them.
const std::vector<Command>& all_commands();

bool wants_help(const Args& args);
void print_command_help(const Command& command);

// The command table; each command lives in its own file.
Command code_parse_command();
Command code_make_command();
Command version_command();
Command settings_command();
Command log_hide_command();
Command catalogue_show_command();
Command qr_command();
Command scan_command();
Command show_code_command();
Command use_code_command();

}  // namespace quillimar::cli
