#include <gtest/gtest.h>

#include "fake_update_system.h"
#include "support/files.h"
#include "support/stepping_clock.h"
#include "support/temp_dir.h"
#include "desktop/updates/install.h"

namespace quillimar::desktop::update {
namespace {

using quillimar::testing::read_file;
using quillimar::testing::TempDir;
using quillimar::testing::write_file;
using testing::FakeUpdateSystem;

TEST(PreviousProgram, BesideTheProgram) {
  const std::filesystem::path folder = "/apps/Quillimar";
  EXPECT_EQ(previous_program_path(folder / "Quillimar.exe"), folder / "Quillimar.old.exe");
  EXPECT_EQ(previous_program_path(folder / "quill.beta.exe"), folder / "quill.beta.old.exe");
  EXPECT_EQ(previous_program_path(folder / "Quillimar"), folder / "Quillimar.old.exe");
  EXPECT_EQ(previous_program_path(folder / ""), folder / "Quillimar.old.exe");
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(program, old_program);
    write_file(downloaded, "MZ new program");
  }
  std::optional<Failure> install() {
    return install_update(program, downloaded, system, [&](std::string_view line) { log.emplace_back(line); });
  }

  TempDir dir;
  const std::filesystem::path program = dir.path() / "app" / "Quillimar.exe";
  const std::filesystem::path previous = dir.path() / "app" / "Quillimar.old.exe";
  const std::filesystem::path downloaded = dir.path() / "update" / "Quillimar-build6.exe";
  const std::string old_program = quillimar::testing::pseudo_random_content(5000, 1);
  FakeUpdateSystem system;
  std::vector<std::string> log;
};

TEST_F(Install, SwapsThenStartsTheNewCopy) {
  write_file(previous, "left over from the last update");
  EXPECT_EQ(install(), std::nullopt);
  EXPECT_EQ(read_file(program), "MZ new program");
  EXPECT_EQ(read_file(previous), old_program);
  EXPECT_EQ(system.started, std::vector<std::string>{"Quillimar.exe --updated"});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Update: ")) << log[0];
  EXPECT_TRUE(log[0].ends_with("Quillimar-build6.exe checked and put in place; restarting")) << log[0];
}

TEST_F(Install, EveryFailingStepLeavesTheProgramFileAsItWas) {
  const std::string program_text = program.string();
  struct Case {
    const char* step;
    std::string failure;
  } cases[] = {
      {"rename", "renaming " + program_text + ": access denied"},
      {"copy", "copying the new version: disk full"},
      {"start", "starting the new version: not a valid program"},
  };
  for (const auto& c : cases) {
    system.failing = {c.step};
    EXPECT_EQ(install(), Failure(FolderFailure{c.failure})) << c.step;
    EXPECT_EQ(read_file(program), old_program) << c.step;
    EXPECT_FALSE(std::filesystem::exists(previous)) << c.step;
    EXPECT_TRUE(system.started.empty()) << c.step;
    EXPECT_TRUE(log.empty()) << c.step;
  }
}

TEST_F(Install, APreviousFileThatCannotBeDeletedStopsAtTheRename) {
  write_file(previous, "locked");
  system.locked_for[previous] = 1;
  EXPECT_EQ(install(), Failure(FolderFailure{"renaming " + program.string() + ": already there"}));
  EXPECT_EQ(read_file(program), old_program);
}

class CleanUp : public Install {
 protected:
  void clean_up() {
    clean_up_after_update(program, dir.path() / "update", system, clock);
  }
  quillimar::testing::SteppingClock clock;
};

TEST_F(CleanUp, WaitsForTheOldCopyToLetGo) {
  write_file(previous, old_program);
  system.locked_for[previous] = 3;
  clean_up();
  EXPECT_FALSE(std::filesystem::exists(previous));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "update"));
  EXPECT_EQ(clock.sleeps, std::vector<Duration>(3, std::chrono::milliseconds(500)));
  EXPECT_EQ(read_file(program), old_program);
}

TEST_F(CleanUp, GivesUpAfterSixtyAttemptsButStillRemovesTheUpdateFolder) {
  write_file(previous, old_program);
  system.locked_for[previous] = 1000;
  clean_up();
  EXPECT_EQ(system.remove_attempts, 60);
  EXPECT_EQ(clock.sleeps.size(), 59u);
  EXPECT_TRUE(std::filesystem::exists(previous));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "update"));
}

TEST_F(CleanUp, NothingToWaitForWhenThePreviousFileIsGone) {
  clean_up();
  EXPECT_EQ(system.remove_attempts, 0);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "update"));
}

}  // namespace
}  // namespace quillimar::desktop::update
