#pragma once
// What waits to be sent: files found from the paths given, texts, and empty folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::engine {

inline constexpr int max_folder_depth = 32;

struct QueuedFile {
  std::filesystem::path path;
  std::string name;
  std::string folder_prefix;  // "/" between parts, the sent folder's own name first
  std::uint64_t size = 0;
  std::string mime_type;

  std::string display_name() const { return folder_prefix.empty() ? name : folder_prefix + "/" + name; }
};

struct SendQueue {
  std::vector<QueuedFile> files;
  std::vector<std::string> texts;
  std::vector<std::string> empty_folders;
  bool paused = false;

  std::uint64_t total_bytes() const;
};

// The MIME type of a file name, by its extension (any case).
std::string mime_type_for(std::string_view name);

// Adds the files under each path (folders walked in name order, at most 32 levels below a
// sent folder) and the empty folders found; unreadable paths are left out. Returns the
// number of files added.
std::size_t queue_paths(const std::vector<std::filesystem::path>& paths, SendQueue& queue);

}  // namespace quillimar::engine
