#include <cstdio>
#include <string>

#include "cli/command.h"
#include "app/settings/settings.h"
#include "core/text/utf16.h"

namespace quillimar::cli {

namespace {

std::string path_text(const std::filesystem::path& path) {
  return text::path_to_utf8(path).value_or("(not valid text)");
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

}  // namespace

Command settings_command() {
  return {{"settings"}, "", "Print where the settings file is and the settings read from it.", [](const Args& args) {
            if (!args.empty()) {
              std::fprintf(stderr, "quillimar settings: takes no arguments\n");
              return 2;
            }
            const auto settings = app::load_settings();
            const auto file = app::data_folder() / text::path_from_utf8(app::settings_file_name);
            std::printf("file: %s\n", path_text(file).c_str());
            std::printf("name: %s\n", settings.name.c_str());
            std::printf("download_dir: %s\n", path_text(settings.download_dir).c_str());
            std::printf("open_folder_on_receive: %s\n", yes_no(settings.open_folder_on_receive));
            std::printf("welcomed: %s\n", yes_no(settings.welcomed));
            std::printf("language: %s\n", settings.language ? settings.language->c_str() : "(system)");
            std::printf("auto_update: %s\n", yes_no(settings.auto_update));
            std::printf("last_update_check: %llu\n", static_cast<unsigned long long>(settings.last_update_check));
            std::printf("update_announced: %lu\n", static_cast<unsigned long>(settings.update_announced));
            std::printf("fast: %s\n", yes_no(settings.fast));
            std::printf("fast_failures: %lu\n", static_cast<unsigned long>(settings.fast_failures));
            std::printf("fast_skip_until: %llu\n", static_cast<unsigned long long>(settings.fast_skip_until));
            return 0;
          }};
}

}  // namespace quillimar::cli
