/*
 * Checks the one-line machine summary (pc, system, app version) built from a MachineFacts value.
 * The Windows form and the form for other systems are tested apart on hand-filled facts, and a
 * last test asks the machine the tests run on, where just the fixed start and end of the line can
 * be known.
 */
#include "app/log/system_description.h"

#include <gtest/gtest.h>

namespace quillimar::app {
namespace {

TEST(SystemDescription, WindowsForm) {
  struct Case {
    std::string manufacturer, product, build, display;
    std::string expected;
  };
  // The build number alone picks 10 or 11: 22000 gives 11, 21999 gives 10. It counts only if the
  // whole text is a number that fits, so "+22631", "22631x" and the 23-digit value fall to 10 yet
  // are still printed as given. With both names empty, the joining space remains inside the
  // quotes.
  const std::vector<Case> cases = {
      {" Dell Inc. ", "XPS 13 9310\t", "22631", "23H2", R"(pc="Dell Inc. XPS 13 9310" windows=11 (23H2, build 22631) app=1.0)"},
      {"LENOVO", "20XW", "19045", "22H2", R"(pc="LENOVO 20XW" windows=10 (22H2, build 19045) app=1.0)"},
      {"A", "B", "22000", "", R"(pc="A B" windows=11 (build 22000) app=1.0)"},
      {"A", "B", "21999", "", R"(pc="A B" windows=10 (build 21999) app=1.0)"},
      {"", "", "", "", R"(pc=" " windows=10 (build ) app=1.0)"},
      {"A", "B", "+22631", "", R"(pc="A B" windows=10 (build +22631) app=1.0)"},
      {"A", "B", "22631x", "", R"(pc="A B" windows=10 (build 22631x) app=1.0)"},
      {"A", "B", "99999999999999999999999", "", R"(pc="A B" windows=10 (build 99999999999999999999999) app=1.0)"},
  };
  for (const auto& c : cases) {
    sys::MachineFacts facts;
    facts.windows = true;
    facts.manufacturer = c.manufacturer;
    facts.product = c.product;
    facts.build_number = c.build;
    facts.display_version = c.display;
    EXPECT_EQ(describe_windows(facts, "1.0"), c.expected);
  }
}

TEST(SystemDescription, OtherSystemsInTheSameShape) {
  sys::MachineFacts facts;
  facts.manufacturer = "QEMU";
  facts.product = "Standard PC (Q35 + ICH9, 2009)";
  facts.os_release = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n";
  EXPECT_EQ(describe_other_system(facts, "1.0"), R"x(pc="QEMU Standard PC (Q35 + ICH9, 2009)" linux=Debian 12 app=1.0)x");

  // NAME goes before ID, single or double quotes are removed, and a missing VERSION_ID leaves no
  // trailing space.
  EXPECT_EQ(system_name_from_os_release("NAME=Ubuntu\nVERSION_ID='24.04'\n"), "Ubuntu 24.04");
  EXPECT_EQ(system_name_from_os_release("NAME=\"Arch Linux\"\nID=arch\n"), "Arch");
  EXPECT_EQ(system_name_from_os_release("ID=alpine\nVERSION_ID=3.19.1\n"), "alpine 3.19.1");
  // NAMEX must not be taken for NAME: a key has to match up to its equals sign.
  EXPECT_EQ(system_name_from_os_release("NAMEX=1\n"), "");
  facts.os_release.clear();
  EXPECT_EQ(describe_other_system(facts, "1.0"), R"x(pc="QEMU Standard PC (Q35 + ICH9, 2009)" linux=unknown app=1.0)x");
}

TEST(SystemDescription, ThisMachine) {
  const auto text = system_description();
  EXPECT_TRUE(text.starts_with("pc=\"")) << text;
  EXPECT_TRUE(text.ends_with(" app=1.0")) << text;
}

}  // namespace
}  // namespace quillimar::app
