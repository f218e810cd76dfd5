/*
 * Answers folder, environment and language questions from public fields, so code using
 * FolderSystem can be tested under either platform's rules on one machine. create_folders is the
 * exception: it notes the path and then does the real work through the base class.
 */
#pragma once
// A FolderSystem whose answers a test sets; folders are really created, under a test folder.
#include <map>
#include <system_error>

#include "app/util/folders.h"

namespace quillimar::testing {

class FakeFolders final : public app::FolderSystem {
 public:
  bool windows = true;
  std::optional<std::filesystem::path> local_app_data, downloads;
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> variables;
  std::filesystem::path temp = "temp";
  std::optional<std::string> host;
  std::vector<std::string> languages;
  std::vector<std::filesystem::path> created;

  bool windows_rules() const override { return windows; }
  std::optional<std::filesystem::path> known_folder(app::KnownFolder which) override {
    // Any folder kind other than local_app_data gets the downloads answer.
    return which == app::KnownFolder::local_app_data ? local_app_data : downloads;
  }
  std::optional<std::string> environment(std::string_view name) override {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  std::filesystem::path temp_folder() override { return temp; }
  std::optional<std::string> host_name() override { return host; }
  std::vector<std::string> ui_languages() override { return languages; }
  bool create_folders(const std::filesystem::path& folder) override {
    // Noted before the attempt, so failed creations are listed too.
    created.push_back(folder);
    return FolderSystem::create_folders(folder);
  }
};

}  // namespace quillimar::testing
