#include <windows.h>

#include <mutex>

#include "cli/os/interrupts.h"

namespace quillimar::cli {

namespace {

std::mutex watch_mutex;
const std::function<void()>* watching = nullptr;

// Windows calls this on a thread of its own.
BOOL WINAPI on_control(DWORD kind) {
  if (kind != CTRL_C_EVENT) return FALSE;
  std::lock_guard lock(watch_mutex);
  if (watching == nullptr) return FALSE;
  (*watching)();
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> react) : react_(std::move(react)) {
  {
    std::lock_guard lock(watch_mutex);
    watching = &react_;
  }
  SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(on_control, FALSE);
  std::lock_guard lock(watch_mutex);
  watching = nullptr;
}

}  // namespace quillimar::cli
