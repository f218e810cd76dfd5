/*
 * Climbs from a folder to its nearest existing ancestor and reports the free bytes there, capped
 * to the signed 64-bit range.
 */
#include "app/util/free_space.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace quillimar::app {

std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path at = folder;
  while (!at.empty() && !std::filesystem::exists(at, error) && at != at.parent_path()) at = at.parent_path();
  // A relative path such as "a/b" with neither part present climbs to an empty path; the current
  // folder stands in for it.
  if (at.empty()) at = ".";
  const std::filesystem::space_info space = std::filesystem::space(at, error);
  // All bits set is the library's mark for an unknown amount.
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  // The engine counts in signed 64-bit sizes.
  constexpr auto most = static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::uint64_t>(std::min(space.available, most));
}

}  // namespace quillimar::app
