// The signals that end a session reach the UI thread's loop as one session-ending call that
// names the signal, and leave the signals as they found them.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "linux/qt/session_end_signals.h"

namespace quillimar::linux_qt {
namespace {

// Runs the loop until `done` or a generous limit.
bool loop_until(const std::function<bool()>& done) {
  QDeadlineTimer limit(10'000);
  while (!done() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

void (*handler_of(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

class SessionEnd : public ::testing::TestWithParam<int> {};

TEST_P(SessionEnd, TheSignalEndsTheSessionOnceOnTheLoop) {
  const auto before = handler_of(GetParam());
  int told = 0, signal = 0;
  {
    SessionEndSignals watch([&](int s) {
      ++told;
      signal = s;
    });
    raise(GetParam());
    // The handler only wrote to the pipe: the call comes from the loop.
    EXPECT_EQ(told, 0);
    ASSERT_TRUE(loop_until([&told] { return told > 0; }));
    EXPECT_EQ(signal, GetParam());
    // A second one does what it did before: it would end a program whose ending hangs.
    EXPECT_EQ(handler_of(GetParam()), before);
    EXPECT_EQ(told, 1);
  }
  EXPECT_EQ(handler_of(GetParam()), before);
}

std::string signal_name(const ::testing::TestParamInfo<int>& signal) { return sigabbrev_np(signal.param); }

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd, ::testing::Values(SIGTERM, SIGINT, SIGHUP), signal_name);

}  // namespace
}  // namespace quillimar::linux_qt
