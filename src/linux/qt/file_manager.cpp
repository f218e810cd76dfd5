#include "linux/qt/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace quillimar::linux_qt {

void show_in_file_manager(const QString& file, std::function<void(const QString& folder)> open_folder,
                          QObject* owner) {
  QDBusMessage show = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  show << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
  // Asked without waiting: the service may first have to start.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(show, 10000), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                   [file, open_folder = std::move(open_folder)](QDBusPendingCallWatcher* done) {
                     if (QDBusPendingReply<>(*done).isError()) open_folder(QFileInfo(file).absolutePath());
                     done->deleteLater();
                   });
}

}  // namespace quillimar::linux_qt
