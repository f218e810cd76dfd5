#include "linux/qt/terminal_answers.h"

#include <string_view>

#include "quillimar/build_settings.h"

namespace quillimar::linux_qt {

std::optional<std::string> terminal_answer(std::span<const char* const> arguments) {
  // Only as the one argument: a second start hands everything else to the running copy.
  if (arguments.size() != 1) return std::nullopt;
  const std::string_view asked = arguments[0];
  if (asked == "--version") return "quillimar-desktop " + build::version_text() + "\n";
  if (asked != "--help" && asked != "-h") return std::nullopt;
  return "Usage: quillimar-desktop [quillimar://LINK | FILE...]\n"
         "Moves files, folders and texts between this computer and a phone, from the tray.\n"
         "\n"
         "  quillimar://LINK  a phone's code link: join that phone's network and connect\n"
         "  FILE...           files and folders to send (a running copy takes them over)\n"
         "  --startup         start in the tray without opening the window\n"
         "  --help            print this and end\n"
         "  --version         print the version and end\n"
         "\n"
         "The console program is quillimar; see quillimar-desktop(1) and quillimar(1).\n";
}

}  // namespace quillimar::linux_qt
