#include <windows.h>

#include <system_error>

#include "core/os/stop_signal.h"

namespace quillimar::os {

StopSignal::StopSignal() {
  // Manual reset: once set it stays set for every later wait.
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEventW");
  }
  handles_[0] = reinterpret_cast<std::uintptr_t>(event);
}

StopSignal::~StopSignal() { CloseHandle(reinterpret_cast<HANDLE>(handles_[0])); }

void StopSignal::set() {
  set_.store(true);
  SetEvent(reinterpret_cast<HANDLE>(handles_[0]));
}

}  // namespace quillimar::os
