#include "core/link/pairing.h"

#include <array>

#include "core/link/message.h"
#include "core/text/shown.h"
#include "core/text/utf8.h"

namespace quillimar::link {

namespace {

CheckResult close_with(std::string reason, std::string log_line = {}) {
  CheckResult result;
  result.kind = CheckResult::Kind::close;
  result.reason = std::move(reason);
  result.log_line = std::move(log_line);
  return result;
}

CheckResult passed_with(std::string name) {
  CheckResult result;
  result.kind = CheckResult::Kind::passed;
  result.peer_name = std::move(name);
  return result;
}

std::string join3(std::string_view a, std::string_view b, std::string_view c) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size() + 2);
  out.append(a).append("|").append(b).append("|").append(c);
  return out;
}

bool same_proof(std::string_view given, std::string_view expected) {
  return crypto::equal_in_constant_time(as_bytes(given), as_bytes(expected));
}

// Lets optional fields be read without a size test: a missing one is empty.
std::string_view field(const std::vector<std::string_view>& head, std::size_t index) {
  return index < head.size() ? head[index] : std::string_view();
}

}  // namespace

// The limit is applied after shown_line, so it holds for the text as displayed. A name of white
// space alone gives the fallback, which is returned unchanged.
std::string clean_peer_name(std::string_view name, std::string_view fallback) {
  const std::string_view trimmed = text::trim_white_space(name);
  if (trimmed.empty()) return std::string(fallback);
  // The name is only ever shown: nothing in it may steer a terminal or a log line.
  return std::string(text::first_characters(text::shown_line(trimmed), max_name_characters));
}

PairingCheck::PairingCheck(Role role, std::string code_secret, std::string own_name,
                           std::string fallback_name)
    : role_(role),
      code_secret_text_(std::move(code_secret)),
      code_secret_(crypto::secret_from_hex(code_secret_text_)),
      own_name_(std::move(own_name)),
      fallback_name_(std::move(fallback_name)) {}

PairingCheck::~PairingCheck() = default;
PairingCheck::PairingCheck(PairingCheck&&) noexcept = default;
PairingCheck& PairingCheck::operator=(PairingCheck&&) noexcept = default;

CheckResult PairingCheck::begin(Link& link) {
  // The steps behind handle dereference code_secret_ without a test of their own, so this check
  // and the one in handle must come first.
  if (!code_secret_) return close_with("bad code");
  key_pair_ = crypto::new_key_pair();
  public_key_text_ = crypto::hex(key_pair_->public_key);
  // 16 random bytes become 32 hex characters. The text form is kept because the proofs are
  // computed over the hex strings as sent.
  host_nonce_ = crypto::hex(crypto::random_bytes(16));
  link.send_message(make_message(Keyword::QRNONCE, {host_nonce_, public_key_text_}));
  return {};
}

CheckResult PairingCheck::handle(const MessageIn& message, Link& link, const SessionState& session) {
  if (!code_secret_) return close_with("bad code");
  const MessageParts parts = split_message(message.text);
  const std::string_view keyword = parts.head.front();
  if (role_ == Role::scanning && keyword == "QRNONCE") return on_qrnonce(parts.head, link, session);
  if (role_ == Role::scanning && keyword == "QROK") return on_qrok(parts.head);
  if (role_ == Role::showing && keyword == "QRAUTH") return on_qrauth(parts.head, link, session);
  // A link under check carries only the check's records: anything else is a stranger's flood.
  return close_with("unexpected message before the check",
                    "QR: unexpected message before the check: " + std::string(text::first_characters(message.text, 40)));
}

CheckResult PairingCheck::on_qrnonce(const std::vector<std::string_view>& head, Link& link,
                                     const SessionState& session) {
  // The sizes include the keyword: 2 means a nonce but no public key, which is reported as an
  // older peer.
  if (head.size() < 2) return close_with("bad nonce");
  if (head.size() < 3) return close_with("the phone has an older Quillimar");
  const std::string_view host_nonce = head[1];
  const std::string_view host_key = head[2];
  crypto::KeyPair own = crypto::new_key_pair();
  const std::optional<SecretBytes> shared = crypto::shared_secret(own, host_key);
  if (!shared) return close_with("bad key");
  const std::string own_key = crypto::hex(own.public_key);
  const std::string scanner_nonce = crypto::hex(crypto::random_bytes(16));
  // The first transcript is host nonce, host key, scanner key; on_qrauth rebuilds it from its own
  // values. It holds the nonce the other side chose, so a proof recorded on an earlier link does
  // not fit.
  const std::string t1 = join3(host_nonce, host_key, own_key);
  const std::string proof = crypto::link_proof(*code_secret_, "qr-client", t1);
  // Shows that this side still holds the key of a running session. Without one the field is sent
  // empty.
  const std::string again =
      session.key ? crypto::link_proof(*session.key, "qr-again", t1) : std::string();
  crypto::LinkKeys keys = crypto::link_keys(*code_secret_, *shared, host_nonce, scanner_nonce);
  link.send_message(make_message(Keyword::QRAUTH, {own_name_, proof, scanner_nonce, own_key, again}));
  // Must follow the send above: start_sealing queues the key marker, and the showing side needs
  // QRAUTH readable to derive the same keys.
  link.start_sealing(std::move(keys.scanner_to_host), std::move(keys.host_to_scanner));
  // Kept for on_qrok, since the check passes here only once the other side has proven itself over
  // the scanner's nonce.
  transcript_t2_ = join3(scanner_nonce, host_key, own_key);
  return {};
}

CheckResult PairingCheck::on_qrauth(const std::vector<std::string_view>& head, Link& link,
                                    const SessionState& session) {
  // There is no key pair before begin has run or after a pass, so an early or repeated QRAUTH ends
  // here.
  if (!key_pair_) return close_with("no nonce");
  std::string name = clean_peer_name(field(head, 1), fallback_name_);
  if (head.size() < 4) return close_with("no nonce from the phone");
  if (head.size() == 4) return close_with("the phone has an older Quillimar");
  const std::string_view scanner_nonce = head[3];
  const std::string_view scanner_key = head[4];
  const std::string t1 = join3(host_nonce_, public_key_text_, scanner_key);
  // Checked before any key is derived or installed, so a device without the code gets no further.
  if (!same_proof(head[2], crypto::link_proof(*code_secret_, "qr-client", t1))) {
    return close_with("wrong code", "QR: a device used the wrong code; turned it away");
  }
  // Once the phone has confirmed the session key, the code alone is not enough to take over the
  // session. Before that confirmation the phone may not have the key, so the code proof suffices.
  if (session.established && session.phone_holds_key) {
    const bool proven =
        session.key && same_proof(field(head, 5), crypto::link_proof(*session.key, "qr-again", t1));
    if (!proven) {
      return close_with("not the phone this session is with",
                        "QR: a device with the code but not this session's key tried to take over; "
                        "turned it away");
    }
  }
  const std::optional<SecretBytes> shared = crypto::shared_secret(*key_pair_, scanner_key);
  if (!shared) return close_with("bad key");
  crypto::LinkKeys keys = crypto::link_keys(*code_secret_, *shared, host_nonce_, scanner_nonce);
  // Sealing starts before QROK is queued, so QROK already travels sealed. The two keys are in the
  // opposite order to on_qrnonce, as one side's sending key is the other's receiving key.
  link.start_sealing(std::move(keys.host_to_scanner), std::move(keys.scanner_to_host));
  const std::string t2 = join3(scanner_nonce, public_key_text_, scanner_key);
  link.send_message(
      make_message(Keyword::QROK, {own_name_, crypto::link_proof(*code_secret_, "qr-host", t2)}));
  // The key pair serves one check only.
  key_pair_.reset();
  passed_ = true;
  return passed_with(std::move(name));
}

CheckResult PairingCheck::on_qrok(const std::vector<std::string_view>& head) {
  if (!transcript_t2_) return close_with("no handshake");
  // A missing proof is read as empty and takes the same path as a wrong one.
  if (!same_proof(field(head, 2), crypto::link_proof(*code_secret_, "qr-host", *transcript_t2_))) {
    CheckResult failed =
        close_with("the phone failed the check", "QR: the phone failed the check; disconnecting");
    failed.phone_failed = true;
    return failed;
  }
  // Used up, so a second QROK closes with "no handshake".
  transcript_t2_.reset();
  passed_ = true;
  return passed_with(clean_peer_name(field(head, 1), fallback_name_));
}

void send_new_session_key(SessionState& session, Link& link) {
  Bytes random = crypto::random_bytes(32);
  SecretBytes key(random);
  secure_wipe(random.data(), random.size());
  // The text is built before the move below, after which key must not be read.
  std::string text = make_message(Keyword::QRSESSION, {crypto::hex(key)});
  session.key = std::move(key);
  link.send_message(std::move(text));
}

SessionKeyResult handle_session_key_message(Role role, std::string_view text, SessionState& session,
                                            Link& link) {
  const MessageParts parts = split_message(text);
  const std::string_view keyword = parts.head.front();
  SessionKeyResult result;
  if (role == Role::scanning && keyword == "QRSESSION") {
    result.handled = true;
    // Counts as handled, but stores nothing and sends no answer.
    if (!session.established) return result;
    std::optional<Bytes> bytes = crypto::unhex(field(parts.head, 1));
    // A key that is not hex or is too short, such as 30 hex digits for 15 bytes, is ignored. No
    // QRSESSIONOK goes back, so this message does not lead the showing side to set
    // phone_holds_key.
    if (!bytes || bytes->size() < min_session_key_bytes) return result;
    session.key.emplace(*bytes);
    secure_wipe(bytes->data(), bytes->size());
    link.send_message(make_message(Keyword::QRSESSIONOK, {}));
    result.log_line = "QR: got this session's key (for coming back after a drop)";
    return result;
  }
  if (role == Role::showing && keyword == "QRSESSIONOK") {
    result.handled = true;
    if (session.established) {
      // From here on on_qrauth demands the proof made with the session key.
      session.phone_holds_key = true;
      result.log_line = "QR: the phone confirmed this session's key";
    }
    return result;
  }
  return result;
}

}  // namespace quillimar::link
