#include "linux/qt/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>
#include <memory>

#include "desktop/arguments.h"
#include "linux/qt/hand_over_message.h"

namespace quillimar::linux_qt {

namespace {

constexpr int connect_wait_ms = 1000;
constexpr int write_wait_ms = 3000;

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

// Held while a copy hands over or starts to listen; released when it goes.
class StartLock {
 public:
  explicit StartLock(const std::filesystem::path& file)
      : descriptor_(open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (descriptor_ >= 0) flock(descriptor_, LOCK_EX);
  }
  ~StartLock() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

 private:
  int descriptor_;
};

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

SingleInstance::Start SingleInstance::start(const std::vector<std::string>& arguments) {
  std::filesystem::path lock_file = socket_;
  lock_file.replace_extension(".lock");
  const StartLock lock(lock_file);
  if (const auto handed = hand_over(arguments)) return *handed ? Start::handed_over : Start::hand_over_broke;
  return listen() ? Start::listening : Start::alone;
}

std::optional<bool> SingleInstance::hand_over(const std::vector<std::string>& arguments) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(socket_, error))) return std::nullopt;
  if (!owned_by_us_alone(socket_, false)) return std::nullopt;
  QLocalSocket socket;
  socket.connectToServer(QFile::decodeName(socket_.c_str()));
  if (!socket.waitForConnected(connect_wait_ms)) return std::nullopt;
  const std::string message = hand_over_message(arguments);
  bool whole = message.size() <= longest_hand_over &&
               socket.write(message.data(), static_cast<qint64>(message.size())) == static_cast<qint64>(message.size());
  while (whole && socket.bytesToWrite() > 0) whole = socket.waitForBytesWritten(write_wait_ms);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(write_wait_ms);
  return whole;
}

bool SingleInstance::listen() {
  // No copy answered on it (and none can start meanwhile): a socket left by one that ended.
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
    auto message = std::make_shared<std::string>();
    connect(socket, &QLocalSocket::readyRead, this, [socket, message] {
      const QByteArray data = socket->readAll();
      message->append(data.constData(), static_cast<std::size_t>(data.size()));
      // Too long to be a copy's arguments: none of it is taken.
      if (message->size() > longest_hand_over) socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
      const QByteArray rest = socket->readAll();
      message->append(rest.constData(), static_cast<std::size_t>(rest.size()));
      socket->deleteLater();
      if (auto arguments = read_hand_over_message(*message)) arrived_(std::move(*arguments));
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
