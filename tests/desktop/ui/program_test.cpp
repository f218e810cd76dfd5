// The program's start line.
#include <gtest/gtest.h>

#include "desktop/screens/start_line.h"

namespace quillimar::desktop {
namespace {

TEST(StartLine, NamesBuildStoreSystemAndLanguage) {
  EXPECT_EQ(start_line(false, "pc=\"A B\" windows=10", "ar"),
            "---- Quillimar for Windows 1.0 (build 5) started (pc=\"A B\" windows=10, language ar)");
  EXPECT_EQ(start_line(true, "d", "en"), "---- Quillimar for Windows 1.0 (build 5, Microsoft Store) started (d, language en)");
  EXPECT_EQ(start_line(false, "d", "ja", Edition::linux_desktop),
            "---- Quillimar for Linux 1.0 (build 5) started (d, language ja)");
}

}  // namespace
}  // namespace quillimar::desktop
