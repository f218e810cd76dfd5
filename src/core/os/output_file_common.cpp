/*
 * Keeps one owner per handle: a move leaves the source holding invalid_handle, so the source's
 * later close returns without touching the file.
 */
#include "core/os/output_file.h"

#include <utility>

namespace quillimar::os {

OutputFile::~OutputFile() { close(); }

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, invalid_handle)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, invalid_handle);
  }
  return *this;
}

}  // namespace quillimar::os
