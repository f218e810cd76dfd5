#include "cli/command.h"
#include "cli/say.h"
#include "core/crypto/crypto.h"
#include "quillimar/build_settings.h"

namespace quillimar::cli {

void add_version_command(Commands& commands) {
  commands.add(commands.program(), "version", "Print the program's version, build number and crypto library.", "", [] {
    say("Quillimar " + build::version_text());
    say("libcrypto: " + crypto::library_version());
    return exit_ok;
  });
}

}  // namespace quillimar::cli
