#include <cstdio>
#include <string>

#include "cli/command.h"
#include "app/log/log_file.h"

namespace quillimar::cli {

Command log_hide_command() {
  return {{"log", "hide"}, "TEXT...",
          "Print TEXT as the log would write it: names of files, folders and networks hidden.",
          [](const Args& args) {
            if (args.empty()) {
              std::fprintf(stderr, "quillimar log hide: give the text to hide\n");
              return 2;
            }
            std::string text;
            for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
            std::printf("%s\n", app::hide_names_in_text(text).c_str());
            return 0;
          }};
}

}  // namespace quillimar::cli
