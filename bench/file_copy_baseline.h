#pragma once
// What the file benchmarks share: a scratch folder, random files, and the plain baseline — each
// file read in 262,144-byte pieces into a loopback socket and, on another thread, read back into
// a new file.
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/os/socket.h"

namespace quillimar::bench {

// Each benchmark alternates the baseline and its subject this many times and keeps the best of
// each: on a shared virtual machine single rounds vary by a factor of two.
inline constexpr int alternating_rounds = 4;

double peak_rss_mb();

struct Folder {
  std::filesystem::path path;
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
};

void make_file(const std::filesystem::path& path, std::uint64_t size);

std::pair<os::Socket, os::Socket> socket_pair();

double plain_copy_seconds(const std::vector<std::filesystem::path>& files, std::uint64_t file_size,
                          const std::filesystem::path& out_dir);

}  // namespace quillimar::bench
