#pragma once
// The other end of a link for tests, built from the same link and pairing code: plays either
// role of the pairing check and then sends and receives whatever a test asks for.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/engine/channel.h"
#include "core/link/link.h"
#include "core/link/message.h"
#include "core/link/pairing.h"
#include "core/os/socket.h"

namespace quillimar::testing {

class ScriptedPeer {
 public:
  struct Options {
    link::Role role = link::Role::scanning;
    std::string code_secret;
    std::string name = "Scripted peer";
    std::filesystem::path incoming;
    std::uint32_t link_number = 900;
    link::LinkOptions link_options = {};
  };

  ScriptedPeer(os::Socket socket, Options options);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  link::Link& link() { return *link_; }
  link::SessionState& session() { return session_; }
  link::PairingCheck& check() { return check_; }

  // Showing side: sends QRNONCE.
  link::CheckResult begin();
  // Feeds check messages to the pairing check until it passes or closes the link (which it
  // then does). Other reports that arrive meanwhile are dropped.
  link::CheckResult run_check(std::chrono::milliseconds limit = std::chrono::seconds(10));

  // The next report, or nothing after the limit.
  std::optional<link::LinkMessage> next(std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Skips reports until one of type T (optionally matching) arrives.
  template <typename T, typename Match>
  std::optional<T> wait_for(Match match, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto got = next(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (!got) break;
      if (auto* report = std::get_if<T>(&got->report); report != nullptr && match(*report)) {
        return std::move(*report);
      }
    }
    return std::nullopt;
  }
  template <typename T>
  std::optional<T> wait_for(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return wait_for<T>([](const T&) { return true; }, limit);
  }

  // The reason the link closed with, waiting for it.
  std::optional<std::string> closed_reason(std::chrono::milliseconds limit = std::chrono::seconds(10));

  // After the check, as a phone does: skips reports until a sealed message with this keyword,
  // keeping the session key that comes on the way (QRSESSION answered with QRSESSIONOK).
  std::optional<link::Message> wait_for_message(link::Keyword keyword,
                                                std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::optional<link::Message> wait_for_message(const std::function<bool(const link::Message&)>& wanted,
                                                std::chrono::milliseconds limit = std::chrono::seconds(10));
  // A phone coming back after a drop proves the session key of its earlier link.
  void carry_session_from(const ScriptedPeer& earlier);
  // RESUME for a batch; the answer (RESUMEOK or RESUMENO), or nothing in time.
  std::optional<link::Message> ask_to_resume(const std::string& batch_id);
  // BYE; true when BYEOK came back.
  bool say_goodbye();

  // Misbehaving as a hostile phone may: every number is sent as the text given.
  // BATCH; the answer for it (GO or BUSY), or nothing in time.
  std::optional<link::Message> offer(const std::string& batch_id, const std::string& files,
                                     const std::string& total, const std::string& largest,
                                     const std::string& texts = "0",
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // FILE with the size given, then the file's bytes, however many it has.
  void send_file_announced_as(link::FileId id, std::uint64_t index, const std::filesystem::path& path,
                              std::uint64_t announced_size, const std::string& folder, const std::string& name);
  // The file's bytes with no FILE before them.
  void send_file_unannounced(link::FileId id, const std::filesystem::path& path);
  // The DONE that a finished or stopped batch ends with.
  std::optional<link::Message> batch_end(const std::string& batch_id,
                                         std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  std::optional<engine::Receiver<link::LinkMessage>> receiver_;
  std::shared_ptr<link::Link> link_;
  link::PairingCheck check_;
  link::SessionState session_;
};

// Two links joined over loopback, one per role: `showing` accepted, `scanning` connected.
struct PeerPair {
  std::unique_ptr<ScriptedPeer> showing;
  std::unique_ptr<ScriptedPeer> scanning;
};
// Without a proxy the scanning side connects straight to the showing side's listener.
PeerPair make_peer_pair(const std::string& code_secret, const std::filesystem::path& folder,
                        link::LinkOptions options = {});

}  // namespace quillimar::testing
