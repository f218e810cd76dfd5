#pragma once
// A file written from gathered pieces: one system call per write where the system has one.
#include <cstdint>
#include <filesystem>
#include <span>

namespace quillimar::os {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or empties it when it exists; not valid when that fails.
  static OutputFile create(const std::filesystem::path& path);
  bool valid() const { return handle_ != invalid_handle; }

  // Writes every piece, in order; false when the system refused any of it.
  bool write(std::span<const std::span<const std::uint8_t>> pieces);
  // False when the system reported an error on closing.
  bool close();

 private:
  static constexpr std::intptr_t invalid_handle = -1;
  explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = invalid_handle;
};

}  // namespace quillimar::os
