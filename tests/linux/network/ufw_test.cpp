#include <gtest/gtest.h>

#include <fstream>

#include "linux/network/ufw.h"
#include "support/temp_dir.h"

namespace quillimar::linux_desktop::network {
namespace {

TEST(Ufw, ReadsEnabledAsUfwsStartUpScriptDoes) {
  struct Case {
    const char* text;
    bool enabled;
  };
  const Case cases[] = {
      {"# /etc/ufw/ufw.conf\nENABLED=yes\nLOGLEVEL=low\n", true},
      {"ENABLED=no\nLOGLEVEL=low\n", false},
      {"  ENABLED = \"yes\"  \n", true},
      {"#ENABLED=yes\nENABLED=no\n", false},
      {"ENABLED=yes\nENABLED=no\n", false},
      {"ENABLED=YES\n", false},
      {"LOGLEVEL=yes\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ufw_enabled_in(c.text), c.enabled) << c.text;
}

TEST(Ufw, AMissingFileIsNoFirewall) {
  quillimar::testing::TempDir dir;
  EXPECT_FALSE(ufw_active(dir.path() / "ufw.conf"));
  std::ofstream(dir.path() / "ufw.conf") << "ENABLED=yes\n";
  EXPECT_TRUE(ufw_active(dir.path() / "ufw.conf"));
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
