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

enum class Level { taken, usable, failed };

// A level is usable when it is a folder already or could be made one.
Level make_level(const fs::path& candidate, std::error_code& error) {
  std::error_code probe;
  const fs::file_type type = fs::symlink_status(candidate, probe).type();
  if (type == fs::file_type::not_found) {
    fs::create_directory(candidate, error);
    return error ? Level::failed : Level::usable;
  }
  if (probe) {
    error = probe;
    return Level::failed;
  }
  return fs::is_directory(candidate, probe) ? Level::usable : Level::taken;
}

}  // namespace

std::size_t NameNumbers::key(const fs::path& wanted) { return std::hash<fs::path::string_type>{}(wanted.native()); }

unsigned NameNumbers::last(const fs::path& wanted) const {
  const auto found = last_.find(key(wanted));
  return found == last_.end() ? 0 : found->second;
}

void NameNumbers::used(const fs::path& wanted, unsigned number) {
  if (number > 0) last_[key(wanted)] = number;
}

FreeTarget free_target(const fs::path& folder, const std::string& safe_name, NameNumbers& numbers) {
  std::error_code error;
  std::string last_base;
  for (std::size_t attempt = 0; attempt <= shorter_names.size(); ++attempt) {
    const std::string base = attempt == 0 ? safe_name : shortened_name(safe_name, shorter_names[attempt - 1]);
    if (attempt > 0 && base == last_base) continue;
    last_base = base;
    const fs::path wanted = folder / text::path_from_utf8(base);
    const unsigned last = numbers.last(wanted);
    for (unsigned number = last == 0 ? 0 : last + 1;; ++number) {
      std::string name = number == 0 ? base : numbered_name(base, number);
      const fs::path part = text::path_from_utf8(name);
      if (!fits_one_part(part)) {
        error = std::make_error_code(std::errc::filename_too_long);
        break;
      }
      fs::path candidate = folder / part;
      std::error_code probe;
      const fs::file_type type = fs::symlink_status(candidate, probe).type();
      if (type == fs::file_type::not_found) {
        numbers.used(wanted, number);
        return {std::move(candidate), std::move(name), {}};
      }
      if (probe) {
        error = probe;
        break;
      }
    }
    if (error != std::errc::filename_too_long) break;
  }
  return {{}, {}, error};
}

FreeTarget free_folder(const fs::path& base, const std::vector<std::string>& safe_parts, NameNumbers& numbers) {
  FreeTarget folder{base, {}, {}};
  fs::create_directories(base, folder.error);
  for (const std::string& part : safe_parts) {
    if (folder.error) break;
    const fs::path wanted = folder.path / text::path_from_utf8(part);
    // The folder last numbered for this name is the one to go on filling.
    for (unsigned number = numbers.last(wanted);; ++number) {
      std::string name = number == 0 ? part : part + " (" + std::to_string(number) + ")";
      fs::path candidate = folder.path / text::path_from_utf8(name);
      const Level level = make_level(candidate, folder.error);
      if (level == Level::taken) continue;
      if (level == Level::usable) {
        numbers.used(wanted, number);
        folder.path = std::move(candidate);
        folder.name = std::move(name);
      }
      break;
    }
  }
  if (folder.error) return {{}, {}, folder.error};
  return folder;
}

}  // namespace quillimar::engine
