#include "linux/qt/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "linux/qt/app_icon.h"
#include "quillimar/build_settings.h"

namespace quillimar::linux_qt {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification itself invokes.
const QString default_action = QStringLiteral("default");

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

DesktopNotifications::DesktopNotifications(std::function<void()> clicked,
                                           std::function<void(QString, QString)> fallback)
    : clicked_(std::move(clicked)), fallback_(std::move(fallback)) {
  QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                        SLOT(action_invoked(uint, QString)));
}

void DesktopNotifications::show(const QString& title, const QString& body) {
  if (sending_) {
    waiting_.emplace(title, body);
    return;
  }
  send(title, body);
}

void DesktopNotifications::send(const QString& title, const QString& body) {
  sending_ = true;
  QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
  QVariantMap hints;
  // The desktop finds the program's name and icon by its entry.
  hints.insert(QStringLiteral("desktop-entry"), text_of(build::app_id));
  notify << QStringLiteral("Quillimar") << shown_ << text_of(icon_name) << title << body
         << QStringList{default_action, QString()} << hints << -1;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, title, body](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint> reply = *done;
    if (reply.isValid()) {
      shown_ = reply.value();
    } else {
      fallback_(title, body);
    }
    done->deleteLater();
    sending_ = false;
    if (auto next = std::exchange(waiting_, std::nullopt)) send(next->first, next->second);
  });
}

void DesktopNotifications::action_invoked(uint id, const QString& action) {
  if (id == shown_ && action == default_action) clicked_();
}

}  // namespace quillimar::linux_qt
