/*
 * Checks how a dying program reports itself in the log. The first tests call the wording functions
 * directly; the death tests let a child process install the hook and fail, then read in the parent
 * the log file it left. The folder on disk is all that the two processes share.
 */
#include "app/log/failure_hook.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/os/thread_name.h"
#include "app/log/log_file.h"

namespace quillimar::app {
namespace {

namespace fs = std::filesystem;

TEST(FailureHook, LineAndThreadNames) {
  EXPECT_EQ(panic_line("engine", "boom"), "PANIC in engine: boom");
  std::string named, unnamed;
  // Joined at once, so the strings are read only after their threads have finished writing them.
  std::thread([&] {
    os::set_current_thread_name("update check");
    named = failing_thread_name();
  }).join();
  std::thread([&] { unnamed = failing_thread_name(); }).join();
  EXPECT_EQ(named, "update check");
  EXPECT_EQ(unnamed, "a worker thread");
}

TEST(FailureHook, DescribesWhatEndedTheProgram) {
  // No exception is being handled at this point; the later calls sit inside catch blocks, where
  // the current exception can be looked up.
  EXPECT_EQ(describe_termination(), "terminate called without an exception");
  try {
    throw std::runtime_error("disk on fire");
  } catch (...) {
    EXPECT_EQ(describe_termination(), "uncaught exception: disk on fire");
  }
  try {
    // An int has no what(), so only the fact of an exception can be reported.
    throw 42;
  } catch (...) {
    EXPECT_EQ(describe_termination(), "uncaught exception of an unknown type");
  }
  const auto where = describe_location(SourceLocation::current());
  // The text starts with the bare file name, so the build folder stays out of it; the line number
  // is left open.
  EXPECT_TRUE(where.starts_with("failure_hook_test.cpp:")) << where;
}

// The dying statement may run in a new copy of the test program (on Windows), so the log's
// folder is named after the test rather than made at random.
class FailureHookDeath : public ::testing::Test {
 protected:
  FailureHookDeath() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / (std::string("quillimar-panic-") + test->name());
    // Leftovers of an earlier run go first, so log_text sees this test's lines only. The child
    // dies without running the destructor, which leaves its log for the parent.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~FailureHookDeath() override {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(folder_, ignored);
  }

  std::string log_text() {
    std::ifstream in(folder_ / log_file_name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs in the dying process: a log in the test's folder with the hook installed.
  void install() {
    // Never deleted: the hook needs the log until the process ends.
    static LogFile* log = nullptr;
    log = new LogFile([folder = folder_] { return folder; });
    install_failure_hook(*log);
  }

  fs::path folder_;
};

TEST_F(FailureHookDeath, UncaughtExceptionOnANamedThread) {
  EXPECT_DEATH(
      {
        install();
        std::thread([] {
          // The exception leaves the thread's function, which ends the process through
          // std::terminate; the join never returns.
          os::set_current_thread_name("link-3-in");
          throw std::runtime_error("frame too long in C:\\Users\\ann\\x.bin");
        }).join();
      },
      "");
  const auto text = log_text();
  // The path in the exception's message is hidden like any other: its folders become "folder-" and
  // a code, and the user's name is gone.
  EXPECT_NE(text.find(" PANIC in link-3-in: uncaught exception: frame too long in C:\\folder-"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("ann"), std::string::npos) << text;
}

TEST_F(FailureHookDeath, PanicOnTheMainThreadNamesItsLocation) {
  EXPECT_DEATH(
      {
        install();
        panic("the engine thread could not be created");
      },
      "");
  const auto text = log_text();
  EXPECT_NE(text.find(" PANIC in main: the engine thread could not be created at failure_hook_test.cpp:"),
            std::string::npos)
      << text;
  // One line break means one line, although panic goes on to abort and could trigger the hook
  // again.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "reported once, not again for the abort";
}

TEST_F(FailureHookDeath, FatalSignal) {
  EXPECT_DEATH(
      {
        install();
        std::raise(SIGSEGV);
      },
      "");
  // The signal's own description is left open, as only the prefix matters here.
  EXPECT_NE(log_text().find(" PANIC in main: fatal signal "), std::string::npos) << log_text();
}

}  // namespace
}  // namespace quillimar::app
