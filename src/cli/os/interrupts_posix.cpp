#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "cli/os/interrupts.h"

namespace quillimar::cli {

namespace {

constexpr char interrupted = 'i';
constexpr char finished = 'f';

// A signal handler may only write; the watching thread reads what it wrote.
int signal_pipe[2] = {-1, -1};
struct sigaction previous {};

extern "C" void on_interrupt(int) {
  const int saved = errno;
  (void)!::write(signal_pipe[1], &interrupted, 1);
  errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> react) : react_(std::move(react)) {
  if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] {
    char byte = 0;
    for (;;) {
      const ssize_t got = ::read(signal_pipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || byte == finished) return;
      react_();
    }
  });
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous);
}

InterruptWatch::~InterruptWatch() {
  if (!thread_.joinable()) return;
  sigaction(SIGINT, &previous, nullptr);
  (void)!::write(signal_pipe[1], &finished, 1);
  thread_.join();
  ::close(signal_pipe[0]);
  ::close(signal_pipe[1]);
}

}  // namespace quillimar::cli
