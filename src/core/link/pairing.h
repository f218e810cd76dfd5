#pragma once
// The pairing check that opens every link: QRNONCE, QRAUTH, QROK, then the session key
// (QRSESSION, QRSESSIONOK). Runs on the engine thread over messages the link's reader
// delivered; the keys reach the link through start_sealing.
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/crypto/crypto.h"
#include "core/link/link.h"

namespace quillimar::link {

// The showing side is the one whose code was used; the other side scanned it.
enum class Role { showing, scanning };

inline constexpr std::size_t max_name_characters = 40;
inline constexpr std::size_t min_session_key_bytes = 16;

// The session facts the check reads and the session-key exchange updates (kept by the engine).
struct SessionState {
  bool established = false;
  bool phone_holds_key = false;  // showing side: QRSESSIONOK arrived
  std::optional<SecretBytes> key;
};

struct CheckResult {
  enum class Kind { pending, passed, close };
  Kind kind = Kind::pending;
  std::string peer_name;    // with passed
  std::string reason;       // with close: the link is to be closed with this reason
  std::string log_line;     // to log when not empty
  bool phone_failed = false;  // scanning side: the showing side's proof was wrong
};

class PairingCheck {
 public:
  // code_secret is the code's k text (hex). fallback_name stands in for an empty peer name.
  PairingCheck(Role role, std::string code_secret, std::string own_name,
               std::string fallback_name = "the phone");
  ~PairingCheck();
  PairingCheck(PairingCheck&&) noexcept;
  PairingCheck& operator=(PairingCheck&&) noexcept;

  Role role() const { return role_; }
  bool passed() const { return passed_; }

  // Showing side, when the link has opened: sends QRNONCE.
  CheckResult begin(Link& link);
  // A message that arrived on the link before its check passed.
  CheckResult handle(const MessageIn& message, Link& link, const SessionState& session);

 private:
  CheckResult on_qrnonce(const std::vector<std::string_view>& head, Link& link,
                         const SessionState& session);
  CheckResult on_qrauth(const std::vector<std::string_view>& head, Link& link,
                        const SessionState& session);
  CheckResult on_qrok(const std::vector<std::string_view>& head);

  Role role_;
  std::string code_secret_text_;
  std::optional<SecretBytes> code_secret_;
  std::string own_name_;
  std::string fallback_name_;
  bool passed_ = false;
  // Showing side's check state.
  std::optional<crypto::KeyPair> key_pair_;
  std::string host_nonce_;
  std::string public_key_text_;
  // Scanning side's transcript for QROK.
  std::optional<std::string> transcript_t2_;
};

// Trims white space at both ends, makes control characters visible and keeps the first 40
// characters; fallback when empty.
std::string clean_peer_name(std::string_view name, std::string_view fallback);

// Showing side, after the first pass of a session: stores a new 32-byte key in the session and
// sends QRSESSION.
void send_new_session_key(SessionState& session, Link& link);

struct SessionKeyResult {
  bool handled = false;  // false: not a session-key message for this role
  std::string log_line;
};

// QRSESSION on the scanning side and QRSESSIONOK on the showing side, on a checked link.
SessionKeyResult handle_session_key_message(Role role, std::string_view text, SessionState& session,
                                            Link& link);

}  // namespace quillimar::link
