// Show in folder: the desktop's file manager is asked to show the file itself, whatever bytes
// its name holds; without a file manager on the bus the folder opens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "linux/qt/file_manager.h"
#include "session_bus.h"

namespace quillimar::linux_qt {
namespace {

using testing::spin_until;

const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString path = QStringLiteral("/org/freedesktop/FileManager1");

bool service_there() { return testing::on_the_session_bus(service); }

TEST(ShowInFileManager, WithoutAFileManagerTheFolderOpens) {
  ASSERT_FALSE(service_there());
  QObject owner;
  std::filesystem::path opened;
  show_in_file_manager("/home/ana/.local/share/Quillimar/log.txt",
                       [&](const std::filesystem::path& folder) { opened = folder; }, &owner);
  ASSERT_TRUE(spin_until([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, "/home/ana/.local/share/Quillimar");
}

TEST(ShowInFileManager, TheFileManagerIsAskedToShowTheFileItself) {
  QTemporaryDir dir;
  const QString calls = dir.filePath(QStringLiteral("calls.log"));
  QProcess file_manager;
  file_manager.start(QStringLiteral(QUILLIMAR_DEBIAN_PYTHON),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), service, path,
                      service, QStringLiteral("--logfile"), calls});
  ASSERT_TRUE(spin_until(service_there));
  QDBusMessage add = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                    QStringLiteral("AddMethod"));
  add << service << QStringLiteral("ShowItems") << QStringLiteral("ass") << QString() << QString();
  const QDBusMessage added = QDBusConnection::sessionBus().call(add);
  ASSERT_NE(added.type(), QDBusMessage::ErrorMessage) << added.errorMessage().toStdString();

  auto logged = [&] { return testing::logged(calls); };
  // UTF-8, a name with characters an address must escape, and bytes that are no UTF-8 at all.
  const std::vector<std::pair<std::filesystem::path, QString>> cases = {
      {"/home/ana/Downloads/Gr\xC3\xBC\xC3\x9F" "e & 50%.txt",
       QStringLiteral("file:///home/ana/Downloads/Gr%C3%BC%C3%9Fe%20%26%2050%25.txt")},
      {"/home/ana/caf\xE9 #1?.txt", QStringLiteral("file:///home/ana/caf%E9%20%231%3F.txt")},
  };
  for (const auto& [file, address] : cases) {
    QObject owner;
    bool folder_opened = false;
    show_in_file_manager(file, [&](const std::filesystem::path&) { folder_opened = true; }, &owner);
    ASSERT_TRUE(spin_until([&] { return logged().contains(address); })) << logged().toStdString();
    // The answer has come once the call's watcher is gone.
    ASSERT_TRUE(spin_until([&] { return owner.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }));
    EXPECT_FALSE(folder_opened) << address.toStdString();
  }
  file_manager.terminate();
  file_manager.waitForFinished();
}

}  // namespace
}  // namespace quillimar::linux_qt
