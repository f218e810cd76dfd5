#include "linux/qt/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QByteArray>
#include <QStringList>

#include <system_error>

namespace quillimar::linux_qt {

void show_in_file_manager(const std::filesystem::path& file,
                          std::function<void(const std::filesystem::path& folder)> open_folder, QObject* owner) {
  QDBusMessage show = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  std::error_code error;
  const std::string whole = std::filesystem::absolute(file, error).native();
  const QByteArray bytes(whole.data(), static_cast<qsizetype>(whole.size()));
  show << QStringList{QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"))}
       << QString();
  // Asked without waiting: the service may first have to start.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(show, 10000), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                   [file, open_folder = std::move(open_folder)](QDBusPendingCallWatcher* done) {
                     if (QDBusPendingReply<>(*done).isError()) open_folder(file.parent_path());
                     done->deleteLater();
                   });
}

}  // namespace quillimar::linux_qt
