/*
 * Registers the "version" command, which prints the program's version and build number on one line
 * and the crypto library's own version on the next.
 */
#include "cli/command.h"
#include "cli/say.h"
#include "core/crypto/crypto.h"
#include "quillimar/build_settings.h"

namespace quillimar::cli {

void add_version_command(Commands& commands) {
  commands.add(commands.program(), "version", "Print the program's version, build number and crypto library.", "", [] {
    say("Quillimar " + std::string(build::app_version) + " (build " + std::to_string(build::build_number) + ")");
    say("libcrypto: " + crypto::library_version());
    return exit_ok;
  });
}

}  // namespace quillimar::cli
