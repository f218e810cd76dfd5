/*
 * Prints the path of the settings file and then the settings as "key: value" lines. The values
 * come from app::load_settings, while the path is put together here from the data folder and the
 * file's name. Paths go through path_text to become printable text.
 */
#include <string>

#include "cli/command.h"
#include "cli/say.h"
#include "app/settings/settings.h"
#include "app/util/folders.h"
#include "core/text/utf16.h"

namespace quillimar::cli {

namespace {

std::string yes_no(bool value) { return value ? "true" : "false"; }

int print_settings() {
  const auto settings = app::load_settings();
  const auto file = app::data_folder() / text::path_from_utf8(app::settings_file_name);
  say("file: " + text::path_text(file));
  say("name: " + settings.name);
  say("download_dir: " + text::path_text(settings.download_dir));
  say("open_folder_on_receive: " + yes_no(settings.open_folder_on_receive));
  say("welcomed: " + yes_no(settings.welcomed));
  // A language that isn't set is shown as "(system)", so the line is never left without a value.
  say("language: " + settings.language.value_or("(system)"));
  say("auto_update: " + yes_no(settings.auto_update));
  say("last_update_check: " + std::to_string(settings.last_update_check));
  say("update_announced: " + std::to_string(settings.update_announced));
  say("fast: " + yes_no(settings.fast));
  say("fast_failures: " + std::to_string(settings.fast_failures));
  say("fast_skip_until: " + std::to_string(settings.fast_skip_until));
  return exit_ok;
}

}  // namespace

// The command takes no arguments, so print_settings itself serves as the callback and needs no
// shared state.
void add_settings_command(Commands& commands) {
  commands.add(commands.program(), "settings", "Print where the settings file is and the settings read from it.", "",
               print_settings);
}

}  // namespace quillimar::cli
