#include "desktop/startup/xdg_autostart.h"

#include <algorithm>
#include <system_error>

#include "app/util/whole_file.h"
#include "core/text/utf16.h"
#include "quillimar/build_settings.h"
#include "desktop/arguments.h"

namespace quillimar::desktop {

namespace {

// One argument of an Exec line: in double quotes, with the quoting rule's escapes, then the
// string rule's backslashes, and "%" doubled so that it is no field code.
std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string line;
  for (char c : quoted) {
    if (c == '\\') line += '\\';
    if (c == '%') line += '%';
    line += c;
  }
  return line;
}

class XdgAutostart final : public StartAtLogin {
 public:
  XdgAutostart(std::optional<std::filesystem::path> entry, std::filesystem::path program, LogSink log)
      : entry_(std::move(entry)), program_(std::move(program)), log_(std::move(log)) {}

  bool is_on() override {
    std::error_code error;
    return entry_ && std::filesystem::exists(*entry_, error);
  }

  std::optional<std::string> set(bool on) override {
    std::optional<std::string> refused = on ? write() : remove();
    if (refused) log_("Start at login: " + *refused);
    return refused;
  }

 private:
  std::optional<std::string> write() {
    if (!entry_) return "no folder for the autostart entry (neither XDG_CONFIG_HOME nor HOME is set)";
    const std::optional<std::string> text = autostart_entry(program_.string());
    if (!text) return "the program's path cannot go into an autostart entry";
    std::error_code error;
    std::filesystem::create_directories(entry_->parent_path(), error);
    if (error) return error.message();
    std::filesystem::path part = *entry_;
    part += ".part";
    if (!app::write_whole_file(*entry_, part, *text)) return "the autostart entry couldn't be written";
    return std::nullopt;
  }

  std::optional<std::string> remove() {
    if (!entry_) return std::nullopt;
    std::error_code error;
    std::filesystem::remove(*entry_, error);
    if (error) return error.message();
    return std::nullopt;
  }

  std::optional<std::filesystem::path> entry_;
  std::filesystem::path program_;
  LogSink log_;
};

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path(app::FolderSystem& system) {
  const auto config = app::xdg_config_home(system);
  if (!config) return std::nullopt;
  return *config / "autostart" / autostart_entry_name();
}

std::string autostart_entry_name() { return std::string(build::app_id) + ".desktop"; }

std::optional<std::string> autostart_entry(std::string_view program_path) {
  // A desktop entry's value holds no control character.
  const bool control = std::any_of(program_path.begin(), program_path.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  if (control) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quillimar\n"
         "Exec=" + exec_argument(program_path) + " " + std::string(startup_switch) + "\n"
         "Icon=" + std::string(build::app_id) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::shared_ptr<StartAtLogin> xdg_autostart_switch(app::FolderSystem& system, std::filesystem::path program,
                                                   LogSink log) {
  return std::make_shared<XdgAutostart>(autostart_entry_path(system), std::move(program), std::move(log));
}

}  // namespace quillimar::desktop
