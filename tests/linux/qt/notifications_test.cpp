// Notifications through the desktop's notification service, on a private session bus: each
// takes the place of the last, a click on one comes back, and without the service they go to
// the fallback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "linux/qt/desktop_notifications.h"
#include "session_bus.h"

namespace quillimar::linux_qt {
namespace {

using testing::spin_until;

const QString service = QStringLiteral("org.freedesktop.Notifications");

bool service_there() { return testing::on_the_session_bus(service); }

struct Seen {
  int clicks = 0;
  QStringList fallback;
};

TEST(DesktopNotifications, WithoutTheServiceTheyGoToTheFallback) {
  ASSERT_FALSE(service_there());
  Seen seen;
  DesktopNotifications notifications([&] { ++seen.clicks; },
                                     [&](const QString& title, const QString& body) { seen.fallback << title << body; });
  notifications.show(QStringLiteral("Sent to Ana"), QStringLiteral("2 files"));
  ASSERT_TRUE(spin_until([&] { return !seen.fallback.empty(); }));
  EXPECT_EQ(seen.fallback, (QStringList{QStringLiteral("Sent to Ana"), QStringLiteral("2 files")}));
}

TEST(DesktopNotifications, GoToTheServiceReplaceTheLastAndComeBackWhenClicked) {
  QTemporaryDir dir;
  const QString calls = dir.filePath(QStringLiteral("calls.log"));
  QProcess daemon;
  daemon.start(QStringLiteral(QUILLIMAR_DEBIAN_PYTHON),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), QStringLiteral("--template"),
                QStringLiteral("notification_daemon"), QStringLiteral("--logfile"), calls});
  ASSERT_TRUE(spin_until(service_there));

  Seen seen;
  DesktopNotifications notifications([&] { ++seen.clicks; },
                                     [&](const QString& title, const QString& body) { seen.fallback << title << body; });
  auto logged = [&] { return testing::logged(calls); };
  // Asked for at once, as the engine's events may: each still takes the last one's place.
  notifications.show(QStringLiteral("Connected to Ana"), QStringLiteral("Nothing to send yet."));
  notifications.show(QStringLiteral("Received from Ana"), QStringLiteral("3 files"));
  ASSERT_TRUE(spin_until([&] { return logged().contains(QStringLiteral("Received from Ana")); }));
  const QString log = logged();
  // The first asks for a new one (0); the second takes its place (the id the first was given).
  EXPECT_TRUE(log.contains(QStringLiteral("Notify \"Quillimar\" 0 \"example"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Notify \"Quillimar\" 1 \"example"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("desktop-entry")));
  EXPECT_TRUE(seen.fallback.empty());

  auto click = [&](uint id, const QString& action) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                    QStringLiteral("org.freedesktop.DBus.Mock"),
                                                    QStringLiteral("EmitSignal"));
    m << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
      << QVariantList{id, action};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
  };
  click(1, QStringLiteral("other"));
  click(7, QStringLiteral("default"));  // not ours
  click(1, QStringLiteral("default"));
  ASSERT_TRUE(spin_until([&] { return seen.clicks > 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.clicks, 1);
  daemon.terminate();
  daemon.waitForFinished();
}

}  // namespace
}  // namespace quillimar::linux_qt
