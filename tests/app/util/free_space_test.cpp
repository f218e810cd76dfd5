#include "app/util/free_space.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quillimar::app {
namespace {

// A download folder is often made only when the first file arrives; its drive is asked anyway.
TEST(FreeSpace, AnswersForFoldersNotMadeYet) {
  testing::TempDir dir;
  for (const std::filesystem::path& folder :
       {dir.path(), dir.path() / "not" / "made" / "yet", std::filesystem::path("not-made-yet/below")}) {
    const std::optional<std::uint64_t> free = free_space(folder);
    ASSERT_TRUE(free.has_value()) << folder;
    EXPECT_GT(*free, 0u) << folder;
  }
}

}  // namespace
}  // namespace quillimar::app
