// The program's platform before Wi-Fi lands, and its start line.
#include <gtest/gtest.h>

#include "core/i18n/i18n.h"
#include "win/program_platform.h"
#include "win/start_line.h"

namespace quillimar::win {
namespace {

TEST(ProgramPlatform, WifiOperationsFailHonestly) {
  i18n::choose_language("en");
  std::vector<std::string> logs;
  auto platform = make_program_platform([](const std::filesystem::path&) { return std::optional<std::uint64_t>(7); },
                                        [&](std::string line) { logs.push_back(std::move(line)); });
  const auto hosted = platform->start_hosting("DIRECT-ab-Quillimar", "secret");
  EXPECT_FALSE(hosted.ok());
  EXPECT_EQ(hosted.error, "error 0x80004001");
  EXPECT_FALSE(platform->join_phone_network({}).ok());
  EXPECT_FALSE(platform->join_for_switch({}).ok());
  EXPECT_EQ(platform->check_fast(5180), "not-supported");
  EXPECT_EQ(platform->free_space("/x"), 7u);
  EXPECT_EQ(logs.size(), 3u);
}

// The system description goes in as given, quotes included, followed by the language; a store copy
// is named in the same parentheses as the build.
TEST(StartLine, NamesBuildStoreSystemAndLanguage) {
  EXPECT_EQ(start_line(false, "pc=\"A B\" windows=10", "ar"),
            "---- Quillimar for Windows 1.0 (build 5) started (pc=\"A B\" windows=10, language ar)");
  EXPECT_EQ(start_line(true, "d", "en"), "---- Quillimar for Windows 1.0 (build 5, Microsoft Store) started (d, language en)");
}

}  // namespace
}  // namespace quillimar::win
