#pragma once
// The platform the program hands its engine. One function makes it, so the Wi-Fi platform
// replaces exactly this when it lands.
#include <functional>
#include <memory>
#include <string>

#include "core/engine/platform.h"

namespace quillimar::win {

// Free bytes for this user on the folder's drive; nothing when unknown.
using FreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;

std::shared_ptr<engine::Platform> make_program_platform(FreeSpace free_space, std::function<void(std::string)> log);

}  // namespace quillimar::win
