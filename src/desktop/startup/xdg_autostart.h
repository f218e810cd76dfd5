#pragma once
// Starting the Linux edition when the person signs in: a desktop entry in the XDG autostart
// folder, which the desktop runs at sign-in with the start-at-login switch.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/util/folders.h"
#include "desktop/log_sink.h"
#include "desktop/startup/start_at_login.h"

namespace quillimar::desktop {

// Named like the installed desktop entry: the application id.
std::string autostart_entry_name();

// $XDG_CONFIG_HOME (when absolute) or ~/.config, then autostart/ and the entry's name;
// nothing without either.
std::optional<std::filesystem::path> autostart_entry_path(app::FolderSystem& system);

// The entry's text; its Exec line quotes the program so that no character of its path is
// read as anything but the path. Nothing for a path a desktop entry cannot carry (a control
// character such as a line end).
std::optional<std::string> autostart_entry(std::string_view program_path);

// The Settings screen's switch over the entry; a refusal's text goes to the log too.
std::shared_ptr<StartAtLogin> xdg_autostart_switch(app::FolderSystem& system, std::filesystem::path program,
                                                   LogSink log);

}  // namespace quillimar::desktop
