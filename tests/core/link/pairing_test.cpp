/*
 * Plays the check between a showing and a scanning device, which prove to each other that they
 * hold the same code and then seal the link. The messages go QRNONCE, QRAUTH, QROK; in most tests
 * a fake link records them and the test carries each one across by hand, so it can be looked at or
 * altered on the way. A session key sent afterwards lets the showing side tell its own phone from
 * another device with the code. The last tests run the same exchange over real loopback sockets,
 * with each side on its own thread.
 */
#include "core/link/pairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "core/link/message.h"
#include "support/fault_proxy.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace quillimar::link {
namespace {

using Kind = CheckResult::Kind;

// 32 hex digits, so 16 bytes once decoded; the proofs are made with the decoded bytes, not with
// this text.
const std::string code = "00112233445566778899aabbccddeeff";

// Records what the check does to its link.
class FakeLink final : public Link {
 public:
  std::vector<std::string> sent;
  std::vector<std::string> calls;  // "message" and "sealing", in order
  // Kept from this link's own point of view: one side's send_key has to equal the other side's
  // receive_key.
  SecretBytes send_key, receive_key;

  std::uint32_t number() const override { return 1; }
  void send_message(std::string text) override {
    sent.push_back(std::move(text));
    calls.emplace_back("message");
  }
  void send_file(FileId, std::filesystem::path, std::uint64_t, std::uint64_t) override {}
  void cancel_file(FileId) override {}
  void start_sealing(SecretBytes s, SecretBytes r) override {
    send_key = std::move(s);
    receive_key = std::move(r);
    calls.emplace_back("sealing");
  }
  void close_link(std::string) override {}
  bool closed() const override { return false; }
  bool receiving_sealed() const override { return false; }
  bool sending_sealed() const override { return false; }
  std::uint64_t file_bytes_sent() const override { return 0; }
  std::uint64_t file_bytes_received() const override { return 0; }
  bool wait_until_stopped(std::chrono::milliseconds) override { return true; }
  bool wait_until_sent(std::chrono::milliseconds) override { return true; }

  // Gives a reference into sent, which a later send_message can invalidate; in() takes its text by
  // value and so works on a copy. With nothing sent yet it refers to a static empty string, which
  // outlives the call.
  const std::string& last() const {
    static const std::string none;
    return sent.empty() ? none : sent.back();
  }
};

MessageIn in(std::string text) { return MessageIn{std::move(text), false}; }

// Rebuilds the head with one field replaced, where index 0 is the keyword. The body is dropped,
// and an index past the last field leaves the head as it was.
std::string with_field(const std::string& message, std::size_t index, const std::string& value) {
  MessageParts parts = split_message(message);
  std::string out;
  for (std::size_t i = 0; i < parts.head.size(); ++i) {
    if (i > 0) out += field_separator;
    out += i == index ? value : std::string(parts.head[i]);
  }
  return out;
}

// Both sides of a check run on fake links, message by message.
struct Pairing {
  // Two different codes give a pair that must fail. The spaces and the tab around the scanning
  // name are there to be trimmed: the showing side must report "Pixel of Anna".
  Pairing(std::string showing_code = code, std::string scanning_code = code)
      : showing(Role::showing, std::move(showing_code), "My PC"),
        scanning(Role::scanning, std::move(scanning_code), "  Pixel of Anna \t") {}

  PairingCheck showing;
  PairingCheck scanning;
  FakeLink pc, phone;
  SessionState pc_session, phone_session;

  // Runs QRNONCE and QRAUTH; gives the showing side's result on QRAUTH.
  CheckResult up_to_qrauth() {
    // Each step reads the last message the other link recorded, so the order is fixed. The
    // scanning side stays pending after its answer, because it has yet to see the showing side's
    // proof in QROK.
    EXPECT_EQ(showing.begin(pc).kind, Kind::pending);
    EXPECT_EQ(scanning.handle(in(pc.last()), phone, phone_session).kind, Kind::pending);
    return showing.handle(in(phone.last()), pc, pc_session);
  }
};

TEST(Pairing, BothSidesPassWithMatchingKeys) {
  Pairing p;
  const CheckResult shown = p.up_to_qrauth();
  ASSERT_EQ(shown.kind, Kind::passed) << shown.reason;
  EXPECT_EQ(shown.peer_name, "Pixel of Anna");
  // The key marker goes before QROK, so QROK travels sealed.
  EXPECT_EQ(p.pc.calls, (std::vector<std::string>{"message", "sealing", "message"}));
  EXPECT_EQ(split_message(p.pc.last()).head[0], "QROK");
  // The scanning side seals right after QRAUTH.
  EXPECT_EQ(p.phone.calls, (std::vector<std::string>{"message", "sealing"}));

  const CheckResult scanned = p.scanning.handle(in(p.pc.last()), p.phone, p.phone_session);
  ASSERT_EQ(scanned.kind, Kind::passed) << scanned.reason;
  EXPECT_EQ(scanned.peer_name, "My PC");
  // The keys are crossed, and the two directions use different ones, so a record sent one way does
  // not open as one sent the other way.
  EXPECT_EQ(p.pc.send_key, p.phone.receive_key);
  EXPECT_EQ(p.pc.receive_key, p.phone.send_key);
  EXPECT_NE(p.pc.send_key, p.pc.receive_key);
  EXPECT_EQ(p.pc.send_key.size(), 32u);

  // A second QROK finds no transcript any more.
  EXPECT_EQ(p.scanning.handle(in(p.pc.last()), p.phone, p.phone_session).reason, "no handshake");
}

TEST(Pairing, AWrongCodeIsTurnedAway) {
  // Both codes are valid hex of the same length, so decoding succeeds and the proof is what fails.
  Pairing p(code, "ffeeddccbbaa99887766554433221100");
  const CheckResult result = p.up_to_qrauth();
  EXPECT_EQ(result.kind, Kind::close);
  EXPECT_EQ(result.reason, "wrong code");
  EXPECT_EQ(result.log_line, "QR: a device used the wrong code; turned it away");
  // The sealing keys must not be set for a peer whose proof failed.
  EXPECT_EQ(std::count(p.pc.calls.begin(), p.pc.calls.end(), "sealing"), 0);
}

TEST(Pairing, AShowingSideWithTheWrongProofFailsTheCheck) {
  Pairing p;
  ASSERT_EQ(p.up_to_qrauth().kind, Kind::passed);
  // Field 2 of QROK is the showing side's proof. The rest of the message stays genuine, so the
  // failure can only come from the proof.
  const std::string forged = with_field(p.pc.last(), 2, std::string(64, '0'));
  const CheckResult result = p.scanning.handle(in(forged), p.phone, p.phone_session);
  EXPECT_EQ(result.reason, "the phone failed the check");
  EXPECT_EQ(result.log_line, "QR: the phone failed the check; disconnecting");
  // "The phone" in these texts is just the other device: here the side that failed is the showing
  // one.
  EXPECT_TRUE(result.phone_failed);
}

TEST(Pairing, KeysInUpperCaseHexAreCheckedAsSent) {
  PairingCheck showing(Role::showing, code, "PC");
  FakeLink pc;
  SessionState session;
  showing.begin(pc);
  const MessageParts nonce = split_message(pc.last());
  // The test plays the scanning side itself from here on, so it needs the nonce and the public key
  // that the showing side sent in QRNONCE.
  const std::string host_nonce(nonce.head[1]);
  const std::string host_key(nonce.head[2]);
  crypto::KeyPair own = crypto::new_key_pair();
  std::string own_key = crypto::hex(own.public_key);
  // The proof below covers this upper-case text. A showing side that decoded the key and wrote it
  // again in lower case before checking would hash different text and turn a good device away.
  std::transform(own_key.begin(), own_key.end(), own_key.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  const Bytes secret = *crypto::unhex(code);
  // The proven text is nonce, showing side's key, scanning side's key, joined by "|"; the
  // "qr-client" label goes in as well. Changing the order or the separator breaks the match.
  const std::string proof = crypto::link_proof(secret, "qr-client", host_nonce + "|" + host_key + "|" + own_key);
  const std::string nonce_text(32, 'a');
  CheckResult result = showing.handle(
      in(make_message(Keyword::QRAUTH, {"Phone", proof, nonce_text, own_key, ""})), pc, session);
  EXPECT_EQ(result.kind, Kind::passed) << result.reason;

  // Swapping the two public keys in the transcript makes the proof fail.
  PairingCheck again(Role::showing, code, "PC");
  FakeLink pc2;
  again.begin(pc2);
  const MessageParts nonce2 = split_message(pc2.last());
  // Secret, label and nonce are right, and only the order of the keys differs, so "wrong code"
  // here shows that the order counts.
  const std::string swapped = crypto::link_proof(
      secret, "qr-client", std::string(nonce2.head[1]) + "|" + own_key + "|" + std::string(nonce2.head[2]));
  result = again.handle(in(make_message(Keyword::QRAUTH, {"Phone", swapped, nonce_text, own_key, ""})),
                        pc2, session);
  EXPECT_EQ(result.reason, "wrong code");
}

TEST(Pairing, AnUnusableScannerKeyWithAGoodProofIsABadKey) {
  PairingCheck showing(Role::showing, code, "PC");
  FakeLink pc;
  showing.begin(pc);
  const MessageParts nonce = split_message(pc.last());
  // Valid hex for 65 bytes, covered by a correct proof. The proof check therefore passes and the
  // refusal has to come from the key itself.
  const std::string junk_key = "04" + std::string(128, '1');
  const std::string proof = crypto::link_proof(
      *crypto::unhex(code), "qr-client",
      std::string(nonce.head[1]) + "|" + std::string(nonce.head[2]) + "|" + junk_key);
  const CheckResult result = showing.handle(
      in(make_message(Keyword::QRAUTH, {"Phone", proof, std::string(32, 'b'), junk_key, ""})), pc, {});
  EXPECT_EQ(result.reason, "bad key");
}

// A single message given to a fresh check, with the reason it must close with. Begun says whether
// begin() runs first: without it the showing side has no nonce of its own to hold a QRAUTH
// against, which is the "no nonce" row.
struct MalformedCase {
  Role role;
  bool begun;
  std::string message;
  std::string reason;
};

class MalformedMessages : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedMessages, CloseWithTheirReason) {
  const MalformedCase& c = GetParam();
  PairingCheck check(c.role, code, "PC");
  FakeLink link;
  if (c.begun) check.begin(link);
  const CheckResult result = check.handle(in(c.message), link, {});
  EXPECT_EQ(result.kind, Kind::close);
  EXPECT_EQ(result.reason, c.reason);
}

// How far the fields reach decides the reason. A QRAUTH with two fields lacks the phone's nonce;
// with three it has the nonce but no key, which is taken as an older program. QRNONCE works alike:
// no field is a bad nonce, while a nonce without a key is an older program.
INSTANTIATE_TEST_SUITE_P(
    Pairing, MalformedMessages,
    ::testing::Values(
        MalformedCase{Role::scanning, false, "QRNONCE", "bad nonce"},
        MalformedCase{Role::scanning, false, "QRNONCE\x1F" "0011", "the phone has an older Quillimar"},
        MalformedCase{Role::scanning, false, "QRNONCE\x1F" "0011\x1F" "zz", "bad key"},
        MalformedCase{Role::scanning, false, "QROK\x1F" "Phone\x1F" "00", "no handshake"},
        MalformedCase{Role::showing, false, "QRAUTH\x1F" "a\x1F" "b\x1F" "c\x1F" "d", "no nonce"},
        MalformedCase{Role::showing, true, "QRAUTH\x1F" "a\x1F" "b", "no nonce from the phone"},
        MalformedCase{Role::showing, true, "QRAUTH\x1F" "a\x1F" "b\x1F" "c", "the phone has an older Quillimar"}));

TEST(Pairing, AnUnusableCodeSecretClosesAtOnce) {
  PairingCheck showing(Role::showing, "not hex", "PC");
  PairingCheck scanning(Role::scanning, "abc", "PC");
  FakeLink link;
  // The showing side finds out in begin() and must send nothing. The scanning side makes no
  // opening call, so the same reason appears only when QRNONCE arrives.
  EXPECT_EQ(showing.begin(link).reason, "bad code");
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(scanning.handle(in("QRNONCE\x1F" "00\x1F" "00"), link, {}).reason, "bad code");
}

TEST(Pairing, OtherMessagesBeforeTheCheckAreLoggedAndCloseTheLink) {
  PairingCheck showing(Role::showing, code, "PC");
  FakeLink link;
  const CheckResult result =
      showing.handle(in("HELLO\x1F" "1.0\x1F" "12\x1F" "a rather long description of the phone"), link, {});
  EXPECT_EQ(result.kind, Kind::close);
  EXPECT_EQ(result.reason, "unexpected message before the check");
  // The log quotes the first 40 bytes of the message, separators included: 13 up to the third
  // separator, then 27 of the description.
  EXPECT_EQ(result.log_line,
            "QR: unexpected message before the check: HELLO\x1F" "1.0\x1F" "12\x1F" "a rather long description o");
  PairingCheck scanning(Role::scanning, code, "PC");
  EXPECT_EQ(scanning.handle(in("QRAUTH"), link, {}).kind, Kind::close);  // not this role's message
  EXPECT_TRUE(link.sent.empty());
}

// What the showing side knows of its session, what key the scanning side holds, and whether the
// check may pass. An absent phones_key is a device that never got a session key.
struct AgainCase {
  bool established;
  bool phone_holds_key;
  std::optional<std::string> phones_key;  // the scanning side's session key (hex)
  bool passes;
};

class AgainProof : public ::testing::TestWithParam<AgainCase> {};

TEST_P(AgainProof, IsRequiredOnlyOnceThePhoneHoldsTheKey) {
  const AgainCase& c = GetParam();
  Pairing p;
  p.pc_session.established = c.established;
  p.pc_session.phone_holds_key = c.phone_holds_key;
  // The showing side has a key in each row, so having one is not what makes it ask for proof; the
  // two flags above are.
  p.pc_session.key.emplace(*crypto::unhex(std::string(64, '7')));
  if (c.phones_key) p.phone_session.key.emplace(*crypto::unhex(*c.phones_key));
  const CheckResult result = p.up_to_qrauth();
  if (c.passes) {
    EXPECT_EQ(result.kind, Kind::passed) << result.reason;
  } else {
    EXPECT_EQ(result.reason, "not the phone this session is with");
    EXPECT_EQ(result.log_line,
              "QR: a device with the code but not this session's key tried to take over; turned it away");
  }
}

// With both flags set, no key and a different key are refused and the same key passes. In the
// fourth row the phone never confirmed the key, so asking for it would lock out a phone that lost
// the link before the key arrived. In the last row no session is established, and even a different
// key does no harm.
INSTANTIATE_TEST_SUITE_P(Pairing, AgainProof,
                         ::testing::Values(AgainCase{true, true, std::nullopt, false},
                                           AgainCase{true, true, std::string(64, '6'), false},
                                           AgainCase{true, true, std::string(64, '7'), true},
                                           AgainCase{true, false, std::nullopt, true},
                                           AgainCase{false, false, std::string(64, '6'), true}));

TEST(SessionKey, AKeyOfSixteenBytesOrMoreIsKeptAndConfirmed) {
  SessionState phone;
  phone.established = true;
  FakeLink link;
  // 30 hex digits are 15 bytes, one too few; "xyz" is not hex; 32 digits are exactly 16 bytes and
  // are kept.
  const std::pair<std::string, bool> cases[] = {
      {std::string(30, 'a'), false}, {"xyz", false}, {std::string(32, 'b'), true}};
  for (const auto& [key_hex, kept] : cases) {
    link.sent.clear();
    // Cleared for each row, so a key kept earlier cannot pass for one kept now.
    phone.key.reset();
    const SessionKeyResult result =
        handle_session_key_message(Role::scanning, make_message(Keyword::QRSESSION, {key_hex}), phone, link);
    // A refused key still counts as handled, so the caller does not pass the message on. The
    // refusal is silent: no answer and no log line.
    EXPECT_TRUE(result.handled);
    EXPECT_EQ(phone.key.has_value(), kept) << key_hex;
    EXPECT_EQ(link.sent, kept ? std::vector<std::string>{"QRSESSIONOK"} : std::vector<std::string>{});
    EXPECT_EQ(result.log_line,
              kept ? "QR: got this session's key (for coming back after a drop)" : std::string());
  }
}

TEST(SessionKey, TheShowingSideNotesThePhoneHoldsIt) {
  SessionState pc;
  pc.established = true;
  FakeLink link;
  send_new_session_key(pc, link);
  ASSERT_TRUE(pc.key);
  EXPECT_EQ(pc.key->size(), 32u);
  EXPECT_EQ(link.last(), "QRSESSION\x1F" + crypto::hex(*pc.key));
  // Each role takes only its own message.
  EXPECT_FALSE(handle_session_key_message(Role::showing, link.last(), pc, link).handled);
  EXPECT_FALSE(handle_session_key_message(Role::scanning, "QRSESSIONOK", pc, link).handled);
  EXPECT_TRUE(handle_session_key_message(Role::showing, "QRSESSIONOK", pc, link).handled);
  // This confirmation is what makes the showing side ask for the session key when a device comes
  // with the code again; having sent the key is not enough.
  EXPECT_TRUE(pc.phone_holds_key);
}

TEST(PeerNames, AreTrimmedAndCut) {
  // The second argument of clean_peer_name stands in when trimming leaves nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"  Anna's phone \n", "Anna's phone"},
      {"", "the phone"},
      {" \t\xE3\x80\x80", "the phone"},  // ideographic space only
      {std::string(45, 'x'), std::string(40, 'x')},
  };
  for (const auto& [given, kept] : cases) EXPECT_EQ(clean_peer_name(given, "the phone"), kept);
  std::string long_name;
  // Each of these characters is two bytes. Of 41, 40 remain, which is 80 bytes: the limit counts
  // characters, and the cut falls between them.
  for (int i = 0; i < 41; ++i) long_name += "\xC3\xA9";
  EXPECT_EQ(clean_peer_name(long_name, "x").size(), 80u);
}

// The whole check over real links on loopback, then sealed messages both ways.
TEST(PairingOverLinks, PassesAndSealsBothDirections) {
  testing::TempDir dir;
  testing::PeerPair pair = testing::make_peer_pair(code, dir.path());
  pair.showing->begin();
  // Each check waits for messages from the other, so on a single thread the first would wait for
  // an answer nobody sends. The get() below ends the showing thread's work before the test uses
  // that side again.
  auto showing_done = std::async(std::launch::async, [&] { return pair.showing->run_check(); });
  const CheckResult scanned = pair.scanning->run_check();
  const CheckResult shown = showing_done.get();
  ASSERT_EQ(shown.kind, Kind::passed) << shown.reason;
  ASSERT_EQ(scanned.kind, Kind::passed) << scanned.reason;
  EXPECT_EQ(shown.peer_name, "Scanning side");
  EXPECT_EQ(scanned.peer_name, "Showing side");

  pair.showing->session().established = true;
  send_new_session_key(pair.showing->session(), pair.showing->link());
  auto session_message = pair.scanning->wait_for<MessageIn>();
  ASSERT_TRUE(session_message);
  // A message marked sealed shows that the keys from the check are really in use on the link, not
  // merely agreed.
  EXPECT_TRUE(session_message->sealed);
  pair.scanning->session().established = true;
  EXPECT_TRUE(handle_session_key_message(Role::scanning, session_message->text, pair.scanning->session(),
                                         pair.scanning->link())
                  .handled);
  auto confirmation = pair.showing->wait_for<MessageIn>();
  ASSERT_TRUE(confirmation);
  EXPECT_TRUE(confirmation->sealed);
  EXPECT_EQ(confirmation->text, "QRSESSIONOK");
  EXPECT_EQ(*pair.scanning->session().key, *pair.showing->session().key);
}

TEST(PairingOverLinks, AWrongCodeEndsTheLinkForBoth) {
  testing::TempDir dir;
  // Port 0 lets the system choose a free port, which local_port() then reports. The client can
  // connect before accept_one runs, because a listening socket queues connections.
  os::SocketResult listening = os::Socket::listen_ipv4(0);
  ASSERT_TRUE(listening.ok());
  os::Socket client = testing::connect_loopback(listening.socket.local_port());
  testing::ScriptedPeer showing(testing::accept_one(listening.socket),
                                {Role::showing, code, "PC", dir.path() / "a", 1, {}});
  // 32 times "f" is a valid code, so this side gets as far as sending its proof.
  testing::ScriptedPeer scanning(std::move(client),
                                 {Role::scanning, std::string(32, 'f'), "Phone", dir.path() / "b", 2, {}});
  showing.begin();
  auto scanned = std::async(std::launch::async, [&] { return scanning.run_check(); });
  const CheckResult shown = showing.run_check();
  EXPECT_EQ(shown.reason, "wrong code");
  const CheckResult result = scanned.get();
  EXPECT_EQ(result.kind, Kind::close);
  // The scanning side is not told why: it sees the connection close and reports that.
  EXPECT_EQ(result.reason, "The other side closed the connection");
}

}  // namespace
}  // namespace quillimar::link
