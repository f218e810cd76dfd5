#pragma once
// A file arriving on a link: small pieces are gathered, large ones written from where they lie.
#include <cstdint>
#include <filesystem>

#include "core/bytes.h"
#include "core/link/wire.h"
#include "core/os/output_file.h"

namespace quillimar::link {

// Pieces smaller than this together are gathered before they are written.
inline constexpr std::size_t gather_below = 65'536;

// How many bytes a write that begins at this file offset sends first, in a write of its own, so
// that the rest begins at an odd page (0 when it already does).
std::uint64_t bytes_before_odd_page(std::uint64_t offset);

class PartFile {
 public:
  // Creates (or empties) the file; not valid when that fails.
  explicit PartFile(const std::filesystem::path& path);
  bool valid() const { return file_.valid(); }

  bool write(const Pieces& piece);
  // Writes what is gathered and closes the file.
  bool finish();

 private:
  bool write_at_odd_page(const std::array<ByteView, 3>& parts);
  os::OutputFile file_;
  Bytes gathered_;
  std::uint64_t written_ = 0;
};

}  // namespace quillimar::link
