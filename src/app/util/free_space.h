#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillimar::app {

// Bytes this user may still write on the folder's drive, asked at the nearest folder on the
// path that exists (a download folder may not have been made yet); nothing when unknown.
std::optional<std::uint64_t> free_space(const std::filesystem::path& folder);

}  // namespace quillimar::app
