#pragma once
// Where a received file goes: a free name in its folder, numbered when the name is taken and
// shortened when the system finds the name or the whole path too long.
#include <filesystem>
#include <string>
#include <system_error>

namespace quillimar::engine {

struct FreeTarget {
  std::filesystem::path path;
  std::string name;  // the last part of path, UTF-8
  std::error_code error;  // set when no free name could be had
};

// safe_name is already safe (safe_part). Only an existing name moves on to the next number.
FreeTarget free_target(const std::filesystem::path& folder, const std::string& safe_name);

}  // namespace quillimar::engine
