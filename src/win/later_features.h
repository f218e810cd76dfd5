#pragma once
// Features that later work fills in. Until then each place only writes a log line saying so.
#include <functional>
#include <string>
#include <string_view>

namespace quillimar::win {

using LogSink = std::function<void(std::string)>;

void open_settings_screen(const LogSink& log, bool drop_down_languages = false);
// False while there is no Messages screen to show them on.
bool open_messages_screen(const LogSink& log);
void install_ready_update(const LogSink& log);
void start_update_check(const LogSink& log);
// After the updater started this copy: its log line, clean-up and notification.
void finish_update_start(const LogSink& log);

}  // namespace quillimar::win
