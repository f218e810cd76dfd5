#include "linux/qt/session_end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>

namespace quillimar::linux_qt {

namespace {

constexpr std::array<int, 3> ending_signals = {SIGTERM, SIGINT, SIGHUP};

int signal_pipe[2] = {-1, -1};
std::array<struct sigaction, ending_signals.size()> previous{};

extern "C" void on_ending_signal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  (void)!::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

SessionEndSignals::SessionEndSignals(std::function<void(int)> ending) : ending_(std::move(ending)) {
  // Non-blocking both ways: a handler never waits on a full pipe, and reading drains it.
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { on_readable(); });
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < ending_signals.size(); ++i) sigaction(ending_signals[i], &action, &previous[i]);
}

SessionEndSignals::~SessionEndSignals() {
  if (notifier_ == nullptr) return;
  for (std::size_t i = 0; i < ending_signals.size(); ++i) sigaction(ending_signals[i], &previous[i], nullptr);
  delete notifier_;
  ::close(signal_pipe[0]);
  ::close(signal_pipe[1]);
  signal_pipe[0] = signal_pipe[1] = -1;
}

void SessionEndSignals::on_readable() {
  unsigned char bytes[64];
  const int first = ::read(signal_pipe[0], bytes, sizeof bytes) > 0 ? bytes[0] : 0;
  while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (told_ || first == 0) return;
  told_ = true;
  // A second signal does what it did before (ends the program): the way out of an end that
  // hangs.
  for (std::size_t i = 0; i < ending_signals.size(); ++i) sigaction(ending_signals[i], &previous[i], nullptr);
  ending_(first);
}

}  // namespace quillimar::linux_qt
