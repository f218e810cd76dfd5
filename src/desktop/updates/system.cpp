#include "desktop/updates/system.h"

#include <system_error>

namespace quillimar::desktop::update {

void UpdateSystem::create_folders(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

void UpdateSystem::remove_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace quillimar::desktop::update
