#pragma once
// One copy per user: the first copy listens on a local socket in the user's runtime folder; a
// second copy hands its arguments over there and ends. The socket and its folder must be the
// user's own: a socket someone else owns is never spoken to, and only the same user's
// programs are heard. Copies started at the same moment take turns through a lock file beside
// the socket, so that only one of them listens.
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;

namespace quillimar::linux_qt {

// $XDG_RUNTIME_DIR/quillimar-desktop.socket when that folder is absolute and the user's own
// with no access for others; nothing otherwise.
std::optional<std::filesystem::path> hand_over_socket_path();

class SingleInstance final : public QObject {
  Q_OBJECT
 public:
  using Arrived = std::function<void(std::vector<std::string>)>;
  SingleInstance(std::filesystem::path socket, Arrived arrived);

  enum class Start {
    handed_over,      // another copy of this user's took the arguments: this copy ends
    hand_over_broke,  // another copy listens but did not take them all: this copy ends too
    listening,        // this is the first copy, and later ones reach it
    alone             // this is the first copy, but later ones can't reach it
  };
  Start start(const std::vector<std::string>& arguments);

 private:
  // Connected to a running copy, or nothing when none answers.
  std::optional<bool> hand_over(const std::vector<std::string>& arguments);
  bool listen();
  void take_connection();

  std::filesystem::path socket_;
  Arrived arrived_;
  QLocalServer* server_ = nullptr;
};

// Paths relative to the folder the second copy was started in, made whole for the first.
std::vector<std::string> with_whole_paths(const std::vector<std::string>& arguments,
                                          const std::filesystem::path& folder);

}  // namespace quillimar::linux_qt
