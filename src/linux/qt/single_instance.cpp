#include "linux/qt/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>

#include "desktop/arguments.h"
#include "linux/qt/qt_text.h"

namespace quillimar::linux_qt {

namespace {

constexpr int connect_wait_ms = 1000;
constexpr int write_wait_ms = 3000;
constexpr qint64 longest_hand_over = 1 << 20;

bool owned_by_us_alone(const std::filesystem::path& path, bool folder) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0 || facts.st_uid != getuid()) return false;
  if (folder) return S_ISDIR(facts.st_mode) && (facts.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  return S_ISSOCK(facts.st_mode);
}

bool peer_is_us(qintptr descriptor) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

}  // namespace

std::optional<std::filesystem::path> hand_over_socket_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return std::nullopt;
  const std::filesystem::path folder(runtime);
  if (!folder.is_absolute() || !owned_by_us_alone(folder, true)) return std::nullopt;
  return folder / "quillimar-desktop.socket";
}

SingleInstance::SingleInstance(std::filesystem::path socket, Arrived arrived)
    : socket_(std::move(socket)), arrived_(std::move(arrived)) {}

bool SingleInstance::hand_over(const std::vector<std::string>& arguments) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(socket_, error))) return false;
  if (!owned_by_us_alone(socket_, false)) return false;
  QLocalSocket socket;
  socket.connectToServer(QFile::decodeName(socket_.c_str()));
  if (!socket.waitForConnected(connect_wait_ms)) return false;
  const std::u16string text = desktop::hand_over_text(arguments);
  socket.write(reinterpret_cast<const char*>(text.data()), static_cast<qint64>(text.size() * 2));
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(write_wait_ms);
  return true;
}

bool SingleInstance::listen() {
  // A socket left by a copy that ended, or not ours: it goes.
  std::error_code error;
  std::filesystem::remove(socket_, error);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QFile::decodeName(socket_.c_str()))) return false;
  connect(server_, &QLocalServer::newConnection, this, [this] { take_connection(); });
  return true;
}

void SingleInstance::take_connection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!peer_is_us(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      const QByteArray data = socket->readAll().left(longest_hand_over);
      socket->deleteLater();
      arrived_(desktop::read_hand_over(data.constData(), static_cast<std::size_t>(data.size())));
    });
  }
}

std::vector<std::string> with_whole_paths(const std::vector<std::string>& arguments,
                                          const std::filesystem::path& folder) {
  std::vector<std::string> whole;
  for (const auto& argument : arguments) {
    const bool path = !argument.starts_with("--") && !desktop::is_code_link_argument(argument) &&
                      !std::filesystem::path(argument).is_absolute();
    whole.push_back(path ? (folder / argument).string() : argument);
  }
  return whole;
}

}  // namespace quillimar::linux_qt
