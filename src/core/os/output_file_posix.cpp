/*
 * Writes byte pieces to a newly created or truncated file with gathered writev calls, resuming
 * after short writes and signals. create reports failure as an invalid object, and close clears
 * the handle.
 */
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/os/output_file.h"

namespace quillimar::os {

OutputFile OutputFile::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? OutputFile() : OutputFile(fd);
}

bool OutputFile::write(std::span<const std::span<const std::uint8_t>> pieces) {
  constexpr std::size_t most = 8;
  std::array<iovec, most> vectors{};
  std::size_t count = 0;
  for (auto piece : pieces) {
    if (piece.empty()) continue;
    // Only non-empty pieces count towards the eight; a ninth fails the call before anything is
    // written.
    if (count == most) return false;
    vectors[count++] = {const_cast<std::uint8_t*>(piece.data()), piece.size()};
  }
  iovec* next = vectors.data();
  while (count > 0) {
    const ssize_t written = ::writev(static_cast<int>(handle_), next, static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write carries on where it stopped.
    auto left = static_cast<std::size_t>(written);
    // With pieces of 10 and 20 bytes and 15 written, the first is dropped and the second resumes
    // at byte 5 with 15 left.
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

bool OutputFile::close() {
  if (!valid()) return true;
  const int result = ::close(static_cast<int>(handle_));
  // Cleared even when closing failed, so the destructor can't close a descriptor number that has
  // since been reused.
  handle_ = invalid_handle;
  return result == 0;
}

}  // namespace quillimar::os
