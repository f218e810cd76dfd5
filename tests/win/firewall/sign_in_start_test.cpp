#include <gtest/gtest.h>

#include "core/i18n/i18n.h"
#include "win/sign_in_start.h"

namespace quillimar::win::sign_in {
namespace {

class MemoryStartup final : public StartupSystem {
 public:
  std::optional<std::string> run_value;
  std::int32_t state = 0;
  // What the task's state becomes after a request. Setting it to something else plays Windows
  // refusing without an error.
  std::int32_t state_after_request = task_enabled;
  // One code for all calls that return one; 0 means success.
  std::uint32_t failure = 0;
  std::vector<std::string> calls;

  bool run_value_exists() override { return run_value.has_value(); }
  std::uint32_t set_run_value(const std::string& data) override {
    // A failed write leaves the old value as it was.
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
    // The state changes and is handed out even when `failure` is set, so the caller has to look at
    // the returned code first.
    state = state_after_request;
    out = state;
    return failure;
  }
  std::uint32_t disable_task() override {
    calls.push_back("disable");
    // 1 stands for a task that is off, the same value the tests use for a refused request.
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
  // The path is in quotes because it may contain spaces, and the switch has to stay outside them
  // to be an argument of its own.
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
  // The packaged way must not write the Run value as well, or the program would be started twice.
  EXPECT_FALSE(system.run_value);
  // A task enabled by policy counts as on, just like one the person enabled.
  system.state = task_enabled_by_policy;
  EXPECT_TRUE(startup_enabled(system, true));
  EXPECT_EQ(set_startup(system, true, false, program, describe), std::nullopt);
  EXPECT_FALSE(startup_enabled(system, true));
  // The request itself succeeds, so there is no error code to describe; the state it leaves is
  // what gives the refusal text.
  system.state_after_request = 1;  // the person switched it off in Windows' settings
  EXPECT_EQ(set_startup(system, true, true, program, describe), std::string(i18n::text_for("win_startup_refused")));
  system.failure = 3;
  EXPECT_FALSE(startup_enabled(system, true));
  EXPECT_EQ(set_startup(system, true, false, program, describe), "error 3");
}

}  // namespace
}  // namespace quillimar::win::sign_in
