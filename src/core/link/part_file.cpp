#include "core/link/part_file.h"

namespace quillimar::link {

namespace {

constexpr std::uint64_t page = 4096;

// The bytes of the first `count` of the parts, as a list no longer than the parts.
std::array<ByteView, 3> first_bytes(const std::array<ByteView, 3>& parts, std::uint64_t count) {
  std::array<ByteView, 3> out{};
  for (std::size_t i = 0; i < parts.size() && count > 0; ++i) {
    out[i] = parts[i].first(static_cast<std::size_t>(std::min<std::uint64_t>(count, parts[i].size())));
    count -= out[i].size();
  }
  return out;
}

std::array<ByteView, 3> after_bytes(const std::array<ByteView, 3>& parts, std::uint64_t count) {
  std::array<ByteView, 3> out{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(count, parts[i].size()));
    out[i] = parts[i].subspan(skip);
    count -= skip;
  }
  return out;
}

}  // namespace

std::uint64_t bytes_before_odd_page(std::uint64_t offset) {
  const std::uint64_t first_page = (offset + page - 1) / page;
  const std::uint64_t odd_page = first_page % 2 == 1 ? first_page : first_page + 1;
  return odd_page * page - offset;
}

PartFile::PartFile(const std::filesystem::path& path) : file_(os::OutputFile::create(path)) {
  gathered_.reserve(gather_below);
}

bool PartFile::write(const Pieces& piece) {
  if (gathered_.size() + piece[0].size() + piece[1].size() < gather_below) {
    for (ByteView part : piece) gathered_.insert(gathered_.end(), part.begin(), part.end());
    return true;
  }
  const bool ok = write_at_odd_page({gathered_, piece[0], piece[1]});
  gathered_.clear();
  return ok;
}

bool PartFile::finish() {
  const bool ok = gathered_.empty() || write_at_odd_page({gathered_, {}, {}});
  gathered_.clear();
  return file_.close() && ok;
}

// Linux fills a write that begins at a page index aligned to many pages with large page-cache
// folios, and where free memory was handed back to the host those cost several times a plain
// copy's writes to fill. A write that begins at an odd page gets small folios that grow only
// with its alignment, so the bytes up to the next odd page go first, in a write of their own.
bool PartFile::write_at_odd_page(const std::array<ByteView, 3>& parts) {
  std::uint64_t total = 0;
  for (ByteView part : parts) total += part.size();
  const std::uint64_t head = std::min(bytes_before_odd_page(written_), total);
  const auto write = [&](const std::array<ByteView, 3>& some) {
    return file_.write(std::span<const ByteView>(some.data(), some.size()));
  };
  if (head > 0 && !write(first_bytes(parts, head))) return false;
  if (head < total && !write(after_bytes(parts, head))) return false;
  written_ += total;
  return true;
}

}  // namespace quillimar::link
