#include "core/engine/free_target.h"

#include <array>

#include "core/engine/safe_name.h"
#include "core/text/utf16.h"

namespace quillimar::engine {

namespace fs = std::filesystem;

namespace {

// The name as given first, then ever shorter ones while the system says "too long".
constexpr std::array<std::size_t, 4> shorter_names{255, 128, 64, 32};

// One part of a path holds at most 255 of the system's units (bytes here, UTF-16 units on
// Windows). Not every system says "too long" for a longer one: Windows' calls report such a
// name as missing, and creating it then fails.
bool fits_one_part(const fs::path& name) { return name.native().size() <= 255; }

}  // namespace

FreeTarget free_target(const fs::path& folder, const std::string& safe_name) {
  std::error_code error;
  std::string last_base;
  for (std::size_t attempt = 0; attempt <= shorter_names.size(); ++attempt) {
    const std::string base = attempt == 0 ? safe_name : shortened_name(safe_name, shorter_names[attempt - 1]);
    if (attempt > 0 && base == last_base) continue;
    last_base = base;
    for (unsigned number = 0;; ++number) {
      std::string name = number == 0 ? base : numbered_name(base, number);
      const fs::path part = text::path_from_utf8(name);
      if (!fits_one_part(part)) {
        error = std::make_error_code(std::errc::filename_too_long);
        break;
      }
      fs::path candidate = folder / part;
      std::error_code probe;
      const fs::file_type type = fs::symlink_status(candidate, probe).type();
      if (type == fs::file_type::not_found) return {std::move(candidate), std::move(name), {}};
      if (probe) {
        error = probe;
        break;
      }
    }
    if (error != std::errc::filename_too_long) break;
  }
  return {{}, {}, error};
}

}  // namespace quillimar::engine
