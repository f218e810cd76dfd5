#include "session_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>

namespace quillimar::linux_qt::testing {

bool spin_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

bool on_the_session_bus(const QString& service) {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
}

QString logged(const QString& log_file) {
  QFile file(log_file);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace quillimar::linux_qt::testing
