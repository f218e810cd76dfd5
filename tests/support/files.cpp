/*
 * Writes and reads whole files in binary mode and makes digests of them, so that tests can compare
 * folder trees by content. digests_under walks a tree and passes its regular files to digest_of,
 * which loads the whole file through read_file before hashing it.
 */
#include "support/files.h"

#include <fstream>

#include "core/bytes.h"
#include "core/crypto/crypto.h"

namespace quillimar::testing {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string read_file(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // A missing file reads as an empty string, so digest_of returns the digest of empty input for
  // it.
  if (error) return {};
  std::string content(static_cast<std::size_t>(size), '\0');
  std::ifstream(path, std::ios::binary).read(content.data(), static_cast<std::streamsize>(content.size()));
  return content;
}

std::string pseudo_random_content(std::size_t size, std::uint32_t seed) {
  std::string s(size, '\0');
  // The + 1 keeps seed 0 off state zero, which the xorshift below could not leave: it starts at 1
  // and its first byte is 0x21.
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::string digest_of(const fs::path& path) {
  return crypto::hex(crypto::sha256(as_bytes(read_file(path))));
}

std::map<std::string, std::string> digests_under(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) out[fs::relative(entry.path(), root).generic_string()] = digest_of(entry.path());
  }
  return out;
}

}  // namespace quillimar::testing
