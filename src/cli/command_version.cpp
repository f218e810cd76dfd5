#include <cstdio>

#include "cli/command.h"
#include "quillimar/build_settings.h"

namespace quillimar::cli {

Command version_command() {
  return {{"version"}, "", "Print the program's version and build number.", [](const Args&) {
            std::printf("Quillimar %.*s (build %d)\n", static_cast<int>(build::app_version.size()),
                        build::app_version.data(), build::build_number);
            return 0;
          }};
}

}  // namespace quillimar::cli
