#pragma once
// What goes into the engine (commands and worker results) and what comes out (events).
#include <atomic>
#include <cstdint>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/link/reports.h"
#include "core/os/socket.h"

namespace quillimar::engine {

enum class Phase { Idle = 0, ShowingCode = 1, Joining = 2, Connected = 3, Reconnecting = 4 };

const char* phase_name(Phase phase);

namespace command {
struct ShowCode {};
struct UseCode { std::string text; };
struct CancelConnecting {};
struct Disconnect {};
struct SendPaths { std::vector<std::filesystem::path> paths; };
struct SendText { std::string text; };
struct SendQueue {};
struct ClearQueue {};
struct CancelTransfer {};
struct SetName { std::string name; };
struct SetDownloadFolder { std::filesystem::path folder; };
struct SetFast { bool on = false; };
struct Quit {};
}  // namespace command

// In the order the application numbers them.
using EngineCommand =
    std::variant<command::ShowCode, command::UseCode, command::CancelConnecting, command::Disconnect,
                 command::SendPaths, command::SendText, command::SendQueue, command::ClearQueue,
                 command::CancelTransfer, command::SetName, command::SetDownloadFolder, command::SetFast,
                 command::Quit>;

enum class Direction { sending, receiving };

struct TransferStatus {
  std::string peer_name;
  std::string item_name;
  std::optional<std::string> note;
  std::uint32_t item_number = 0;
  std::uint32_t item_count = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  double speed_mb_per_s = 0;
  Direction direction = Direction::sending;

  bool operator==(const TransferStatus&) const = default;
};

struct StatusSnapshot {
  std::string peer_name;
  std::string status_line;
  std::optional<std::string> code_link;
  std::optional<std::string> typed_code;
  std::optional<TransferStatus> transfer;
  std::uint32_t queued_files = 0;
  std::uint32_t queued_texts = 0;
  std::uint64_t queued_bytes = 0;
  bool paused = false;
  bool firewall_hint = false;
  Phase phase = Phase::Idle;

  bool operator==(const StatusSnapshot&) const = default;
};

// True when the two differ only in the transfer's progress (item, bytes, speed).
bool only_progress_differs(const StatusSnapshot& a, const StatusSnapshot& b);

enum class ClickAction { none = 0, open_download_folder = 1, open_messages = 2 };

namespace event {
struct Status { StatusSnapshot snapshot; };
struct Notify {
  std::string title;
  std::string body;
  ClickAction click = ClickAction::none;
};
struct Problem { std::string text; };
struct MessagesArrived {
  std::string from;
  std::vector<std::string> texts;
};
struct Arrived { std::filesystem::path path; };
struct FastBackoff {
  std::uint64_t skip_until = 0;
  std::uint32_t failures = 0;
};
struct Stopped {};
// A file of a batch sent whole or saved, for a front end that lists each one.
struct FileDone {
  Direction direction = Direction::sending;
  std::string name;  // as the transfer's item name shows it
  std::uint64_t size = 0;
};
}  // namespace event

using EngineEvent = std::variant<event::Status, event::Notify, event::Problem, event::MessagesArrived,
                                 event::Arrived, event::FastBackoff, event::Stopped, event::FileDone>;

using SessionNumber = std::uint64_t;

// Worker results. Each carries the session number current when its worker started.
namespace result {
// The listener's port for the code; 0 and the last error when none could be had.
struct Listening {
  SessionNumber session = 0;
  std::uint16_t port = 0;
  // Why each typed-code port was refused, when all of them were.
  std::vector<std::string> typed_ports_refused;
  std::string error;
};
struct Incoming {
  SessionNumber session = 0;
  os::Socket socket;
};
struct Hosted {
  SessionNumber session = 0;
  bool ok = false;
  std::optional<std::uint32_t> own_address;  // IPv4, host order
  std::string error;
};
struct Joined {
  SessionNumber session = 0;
  std::optional<std::uint32_t> phone_address;  // set on success
  std::string error;
  std::optional<std::uint16_t> port = std::nullopt;  // where the phone listens, when the join found out
};
struct Connected {
  SessionNumber session = 0;
  os::Socket socket;  // valid on success
  std::string error;
  std::uint16_t port = 0;  // the port tried last
};
// The switch results also carry the switch's cancel flag: it tells which switch they belong to.
struct FastChecked {
  SessionNumber session = 0;
  std::optional<std::string> refusal;  // none: this PC may switch
  std::shared_ptr<std::atomic<bool>> of_switch;
};
struct FastJoined {
  SessionNumber session = 0;
  std::optional<std::uint32_t> phone_address;
  std::string error;
  std::shared_ptr<std::atomic<bool>> of_switch;
};
struct FastLinkOpened {
  SessionNumber session = 0;
  os::Socket socket;
  std::string error;
  std::shared_ptr<std::atomic<bool>> of_switch;
};
struct OwnNetworkBack {
  SessionNumber session = 0;
  bool ok = false;
  std::string error;
  std::optional<std::uint32_t> own_address;  // IPv4, host order, when known
};
}  // namespace result

struct EngineMessage {
  std::variant<EngineCommand, link::LinkMessage, result::Listening, result::Incoming, result::Hosted,
               result::Joined, result::Connected, result::FastChecked, result::FastJoined, result::FastLinkOpened,
               result::OwnNetworkBack>
      value;
};

// Reason codes exchanged with the phone and written to the log.
namespace reason {
inline constexpr const char* canceled_by_user = "canceled-by-user";
inline constexpr const char* canceled_by_other_phone = "canceled-by-other-phone";
inline constexpr const char* transfer_canceled = "transfer-canceled";
inline constexpr const char* disconnected_by_user = "disconnected-by-user";
inline constexpr const char* disconnected_by_other_phone = "disconnected-by-other-phone";
inline constexpr const char* disconnected = "disconnected";
inline constexpr const char* other_phone_no_space = "other-phone-no-space";
inline constexpr const char* no_space = "no-space";
inline constexpr const char* no_space_during = "no-space-during";
inline constexpr const char* transfer_failed = "transfer-failed";
inline constexpr const char* stalled = "stalled";
inline constexpr const char* no_answer = "no-answer";
inline constexpr const char* resume_refused = "resume-refused";
inline constexpr const char* leaving = "leaving";
inline constexpr const char* receiving = "receiving";
inline constexpr const char* sending = "sending";
inline constexpr const char* none = "none";
inline constexpr const char* not_supported = "not-supported";
inline constexpr const char* busy = "busy";
inline constexpr const char* join_failed = "join-failed";
inline constexpr const char* connect_failed = "connect-failed";
inline constexpr const char* check_failed = "check-failed";
inline constexpr const char* no_5ghz = "no-5ghz";
inline constexpr const char* wifi_in_use = "wifi-in-use";
}  // namespace reason

}  // namespace quillimar::engine
