#include "core/link/part_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace quillimar::link {
namespace {

TEST(PartFile, LargeWritesBeginAtAnOddPage) {
  struct Case {
    std::uint64_t offset;
    std::uint64_t first;
  };
  const Case cases[] = {
      {0, 4096},               // a file's first bytes: page 0 alone
      {4096, 0},               // page 1 is odd already
      {262'144, 4096},         // where a full piece ends
      {13, 4083},              // the rest of page 0, then page 1 onwards
      {4096 + 13, 4083 + 4096},  // the rest of page 1 and page 2, then page 3 onwards
      {3 * 4096 - 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes_before_odd_page(c.offset), c.first) << c.offset;
}

TEST(PartFile, KeepsEveryByteWhateverThePieceSizes) {
  testing::TempDir folder;
  const std::string content = testing::pseudo_random_content(1'500'000, 7);
  const ByteView all = as_bytes(content);
  // Gathered small pieces, odd and page-sized ones, full pieces split across two records, and
  // a large one after small ones.
  const std::vector<std::pair<std::size_t, std::size_t>> pieces = {
      {1, 0},        {13, 0},      {4095, 0},       {4097, 0},  {65'535, 0}, {262'131, 13},
      {100, 262'044}, {100'000, 0}, {7, 7},          {262'144, 0}, {30'000, 30'000},
      {1, 262'143},
  };
  PartFile file(folder.path() / "in.part");
  ASSERT_TRUE(file.valid());
  std::size_t at = 0;
  for (const auto& [first, second] : pieces) {
    ASSERT_TRUE(file.write({all.subspan(at, first), all.subspan(at + first, second)}));
    at += first + second;
  }
  ASSERT_TRUE(file.write({all.subspan(at), {}}));
  ASSERT_TRUE(file.finish());
  EXPECT_EQ(testing::read_file(folder.path() / "in.part"), content);
}

TEST(PartFile, AFileThatCannotBeMadeIsNotValid) {
  testing::TempDir folder;
  EXPECT_FALSE(PartFile(folder.path() / "missing" / "in.part").valid());
}

}  // namespace
}  // namespace quillimar::link
