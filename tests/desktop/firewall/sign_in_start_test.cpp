#include <gtest/gtest.h>

#include "core/i18n/i18n.h"
#include "desktop/startup/sign_in_start.h"

namespace quillimar::desktop::sign_in {
namespace {

class MemoryStartup final : public StartupSystem {
 public:
  std::optional<std::string> run_value;
  std::int32_t state = 0;
  std::int32_t state_after_request = task_enabled;
  std::uint32_t failure = 0;
  std::vector<std::string> calls;

  bool run_value_exists() override { return run_value.has_value(); }
  std::uint32_t set_run_value(const std::string& data) override {
    if (failure == 0) run_value = data;
    return failure;
  }
  void delete_run_value() override { run_value.reset(); }
  std::uint32_t task_state(std::int32_t& out) override {
    out = state;
    return failure;
  }
  std::uint32_t request_task_enable(std::int32_t& out) override {
    calls.push_back("request");
    state = state_after_request;
    out = state;
    return failure;
  }
  std::uint32_t disable_task() override {
    calls.push_back("disable");
    state = 1;
    return failure;
  }
};

std::string describe(std::uint32_t code) { return "error " + std::to_string(code); }
constexpr std::string_view program = "C:\\Apps\\Quillimar.exe";

TEST(SignInStart, PlainInstallationUsesTheRunValue) {
  MemoryStartup system;
  EXPECT_FALSE(startup_enabled(system, false));
  EXPECT_EQ(set_startup(system, false, true, program, describe), std::nullopt);
  EXPECT_EQ(system.run_value, "\"C:\\Apps\\Quillimar.exe\" --startup");
  EXPECT_TRUE(startup_enabled(system, false));
  EXPECT_EQ(set_startup(system, false, false, program, describe), std::nullopt);
  EXPECT_FALSE(startup_enabled(system, false));
  EXPECT_EQ(set_startup(system, false, false, program, describe), std::nullopt);  // already off
  system.failure = 5;
  EXPECT_EQ(set_startup(system, false, true, program, describe), "error 5");
}

TEST(SignInStart, PackagedInstallationUsesTheStartupTask) {
  i18n::choose_language("en");
  MemoryStartup system;
  EXPECT_EQ(set_startup(system, true, true, program, describe), std::nullopt);
  EXPECT_TRUE(startup_enabled(system, true));
  EXPECT_FALSE(system.run_value);
  system.state = task_enabled_by_policy;
  EXPECT_TRUE(startup_enabled(system, true));
  EXPECT_EQ(set_startup(system, true, false, program, describe), std::nullopt);
  EXPECT_FALSE(startup_enabled(system, true));
  system.state_after_request = 1;  // the person switched it off in Windows' settings
  EXPECT_EQ(set_startup(system, true, true, program, describe), std::string(i18n::text_for("win_startup_refused")));
  system.failure = 3;
  EXPECT_FALSE(startup_enabled(system, true));
  EXPECT_EQ(set_startup(system, true, false, program, describe), "error 3");
}

TEST(SignInStart, TheSwitchGivesAndLogsWhyItWasNotChanged) {
  i18n::choose_language("en");
  struct Case {
    bool packaged;
    std::uint32_t failure;
    std::int32_t state_after_request;
    std::string reason;
  };
  const std::string refused(i18n::text_for("win_startup_refused"));
  for (const Case& c : {Case{false, 5, task_enabled, "error 5"}, Case{true, 0, 1, refused},
                        Case{true, 0x80070005, task_enabled, "error 2147942405"}}) {
    auto system = std::make_shared<MemoryStartup>();
    system->failure = c.failure;
    system->state_after_request = c.state_after_request;
    std::vector<std::string> lines;
    const auto on_off = sign_in_switch(system, c.packaged, std::string(program), describe,
                                       [&lines](std::string line) { lines.push_back(std::move(line)); });
    EXPECT_EQ(on_off->set(true), c.reason);
    EXPECT_EQ(lines, std::vector<std::string>{"Start at sign-in not changed: " + c.reason});
  }
  const auto working = sign_in_switch(std::make_shared<MemoryStartup>(), false, std::string(program), describe,
                                      [](std::string) { FAIL() << "nothing to log"; });
  EXPECT_EQ(working->set(true), std::nullopt);
  EXPECT_TRUE(working->is_on());
}

}  // namespace
}  // namespace quillimar::desktop::sign_in
