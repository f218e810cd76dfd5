#pragma once
// The UI thread's program: its state, toolkit and event pump. Only the UI thread touches it;
// other threads reach it through a waker, which posts an event on the UI thread's loop.
#include <QObject>

#include <functional>
#include <memory>

#include "desktop/ui_pump.h"
#include "desktop/ui_state.h"
#include "linux/qt/qt_toolkit.h"

namespace quillimar::linux_qt {

class Program {
 public:
  // end_loop: what ends the event loop when the program quits.
  explicit Program(std::function<void()> end_loop);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  desktop::UiState state;

  QtToolkit& toolkit() { return *toolkit_; }
  // Posts the event and runs the pump, as each of the toolkit's hooks does.
  void post(desktop::UiEvent event);
  // For another thread: posts the event on the UI thread. The program outlives every thread
  // that wakes it (the process ends without tearing it down).
  std::function<void()> waker(desktop::UiEvent event);

 private:
  void pump();

  QObject context_;  // where calls from other threads arrive
  std::unique_ptr<QtToolkit> toolkit_;
  std::unique_ptr<desktop::UiPump> pump_;
};

}  // namespace quillimar::linux_qt
