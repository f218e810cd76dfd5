#pragma once
// Which of a batch's file indexes are done, kept as runs: a batch done in order is one entry
// however many files it has.
#include <cstdint>
#include <map>

namespace quillimar::engine {

class IndexSet {
 public:
  bool contains(std::uint64_t index) const;
  // index is below the batch's file count, so one past it still fits.
  void insert(std::uint64_t index);
  // The lowest index not in the set.
  std::uint64_t first_missing() const;
  std::size_t runs() const { return runs_.size(); }

 private:
  std::map<std::uint64_t, std::uint64_t> runs_;  // first index -> one past the last
};

}  // namespace quillimar::engine
