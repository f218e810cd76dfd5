/*
 * Sends each entry point through one helper that logs the feature's name and does nothing else;
 * open_messages_screen also returns false, which tells its caller that no screen has opened.
 */
#include "win/later_features.h"

namespace quillimar::win {

namespace {
void not_built(const LogSink& log, std::string_view feature) {
  log(std::string(feature) + ": not built yet; nothing done");
}
}  // namespace

void open_settings_screen(const LogSink& log, bool) { not_built(log, "Settings screen"); }
bool open_messages_screen(const LogSink& log) {
  not_built(log, "Messages screen");
  return false;
}
void install_ready_update(const LogSink& log) { not_built(log, "Installing updates"); }
void start_update_check(const LogSink& log) { not_built(log, "Update check"); }
void finish_update_start(const LogSink& log) { not_built(log, "Update clean-up"); }

}  // namespace quillimar::win
