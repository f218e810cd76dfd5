#pragma once
// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), which every desktop has whether or not it shows tray icons. Each new one
// takes the place of the last; a click on it is handed back. The call never waits on the UI
// thread: where no service answers, the notification goes to the fallback (the tray's balloon).
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quillimar::linux_qt {

class DesktopNotifications final : public QObject {
  Q_OBJECT
 public:
  DesktopNotifications(std::function<void()> clicked, std::function<void(QString, QString)> fallback);

  void show(const QString& title, const QString& body);

 private:
  void send(const QString& title, const QString& body);
  Q_SLOT void action_invoked(uint id, const QString& action);

  std::function<void()> clicked_;
  std::function<void(QString, QString)> fallback_;
  uint shown_ = 0;  // the service's id of the last one
  // One asked for while the last was on its way waits for its id, to take its place.
  bool sending_ = false;
  std::optional<std::pair<QString, QString>> waiting_;
};

}  // namespace quillimar::linux_qt
