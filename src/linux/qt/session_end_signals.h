#pragma once
// SIGTERM (the session ending at logout), SIGHUP (its terminal gone) and SIGINT (Ctrl+C) end the
// program the way signing out ends the Windows program. The signal handler only writes to a
// pipe; Qt's loop watches the pipe's other end and calls `ending` with the first signal on the
// UI thread, once; after that the signals do what they did before, so a second one ends a
// program whose ending hangs.
// One watcher at a time; the signals' former handlers come back when it goes.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quillimar::linux_qt {

class SessionEndSignals final : public QObject {
  Q_OBJECT
 public:
  explicit SessionEndSignals(std::function<void(int signal)> ending);
  ~SessionEndSignals() override;

 private:
  void on_readable();

  std::function<void(int signal)> ending_;
  QSocketNotifier* notifier_ = nullptr;
  bool told_ = false;
};

}  // namespace quillimar::linux_qt
