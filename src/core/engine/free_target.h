#pragma once
// Where a received file goes: a free name in its folder, numbered when the name is taken and
// shortened when the system finds the name or the whole path too long.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace quillimar::engine {

struct FreeTarget {
  std::filesystem::path path;
  std::string name;  // the last part of path, UTF-8
  std::error_code error;  // set when no free name could be had
};

// The last number a taken name was given, so a batch of many files of one name does not count
// up from 1 for each.
class NameNumbers {
 public:
  // 0 when the name was never numbered.
  unsigned last(const std::filesystem::path& wanted) const;
  void used(const std::filesystem::path& wanted, unsigned number);

 private:
  // By a hash of the path: a long path costs no more than a short one.
  static std::size_t key(const std::filesystem::path& wanted);
  std::unordered_map<std::size_t, unsigned> last_;
};

// safe_name is already safe (safe_part). Only an existing name moves on to the next number.
FreeTarget free_target(const std::filesystem::path& folder, const std::string& safe_name, NameNumbers& numbers);

// Makes the folders one level at a time under base (which is made when missing); a level whose
// name a file holds goes under the next free "name (n)".
FreeTarget free_folder(const std::filesystem::path& base, const std::vector<std::string>& safe_parts,
                       NameNumbers& numbers);

}  // namespace quillimar::engine
