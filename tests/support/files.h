#pragma once
// Files for tests: written and read whole, filled with repeatable bytes, and compared by digest.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace quillimar::testing {

// Makes the parent folders too.
void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);
// The same bytes for the same seed, different ones for another.
std::string pseudo_random_content(std::size_t size, std::uint32_t seed);
// SHA-256 of the file, in hex.
std::string digest_of(const std::filesystem::path& path);
// Every regular file under a folder by its path relative to it (with "/"), with its digest.
std::map<std::string, std::string> digests_under(const std::filesystem::path& root);

}  // namespace quillimar::testing
