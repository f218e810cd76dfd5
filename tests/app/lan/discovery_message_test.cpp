#include "app/lan/discovery_message.h"

#include <gtest/gtest.h>

#include "core/crypto/crypto.h"
#include "core/qr/typed_code.h"

namespace quillimar::app::lan {
namespace {

const std::string nonce = "0123456789abcdef0123456789abcdef";

Bytes secret_of(const std::string& typed_code) {
  return *crypto::unhex(qr::code_info_from_typed_code(typed_code).code_secret);
}

// Looks for the raw bytes, which a search for the hexadecimal text would miss. Lengths are
// explicit, so a zero byte in the secret does not end the search.
bool holds(std::string_view datagram, ByteView bytes) {
  const std::string raw(bytes.begin(), bytes.end());
  return datagram.find(raw) != std::string_view::npos;
}

TEST(DiscoveryMessage, CarriesNeitherTheCodeNorItsSecret) {
  const std::string typed = "ACDEFH34";
  const qr::CodeInfo info = qr::code_info_from_typed_code(typed);
  const Bytes secret = secret_of(typed);
  const std::uint16_t port = 47575;
  for (const std::string& datagram : {make_find_request(secret, nonce), make_here_answer(secret, nonce, port)}) {
    for (const std::string& forbidden : {typed, qr::show_typed_code(typed), std::string("acdefh34"),
                                         info.code_secret, info.passphrase}) {
      EXPECT_EQ(datagram.find(forbidden), std::string::npos) << datagram << " holds " << forbidden;
    }
    EXPECT_FALSE(holds(datagram, secret)) << datagram;
  }
}

TEST(DiscoveryMessage, ARequestIsForTheCodeItWasMadeWith) {
  const Bytes secret = secret_of("ACDEFH34");
  const std::optional<FindRequest> request = read_find_request(make_find_request(secret, nonce));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->nonce, nonce);
  EXPECT_TRUE(request_is_for(*request, secret));
  // The two codes differ in their last character alone, so a near miss must be told apart as well.
  EXPECT_FALSE(request_is_for(*request, secret_of("ACDEFH36")));
}

TEST(DiscoveryMessage, MalformedRequestsAreRefused) {
  // A well-formed tag that belongs to no particular secret. Reading a request takes no secret, so
  // each case below must fail for its form: a missing tag, another version or word, a nonce of 31
  // digits, an upper-case tag, extra text, a double space or too great a length.
  const std::string tag(32, 'a');
  for (const std::string& datagram : {
           std::string(),
           "QUILLIMAR-FIND 1 " + nonce,
           "QUILLIMAR-FIND 2 " + nonce + " " + tag,
           "QUILLIMAR-HERE 1 " + nonce + " " + tag,
           "QUILLIMAR-FIND 1 " + nonce.substr(1) + " " + tag,
           "QUILLIMAR-FIND 1 " + nonce + " " + std::string(32, 'A'),
           "QUILLIMAR-FIND 1 " + nonce + " " + tag + " more",
           "QUILLIMAR-FIND 1 " + nonce + "  " + tag,
           "QUILLIMAR-FIND 1 " + nonce + " " + tag + std::string(2000, 'b'),
       }) {
    EXPECT_FALSE(read_find_request(datagram)) << datagram;
  }
}

TEST(DiscoveryMessage, OnlyAnAnswerMadeWithTheSecretForThisRequestGivesAPort) {
  const Bytes secret = secret_of("ACDEFH34");
  // Read successfully first, so that the refusals below come from what each case changes.
  const std::string good = make_here_answer(secret, nonce, 38575);
  EXPECT_EQ(read_here_answer(good, secret, nonce), 38575);

  std::string other_port = good;
  // The new port has the same length and the rest stays as it was, so only the answer's tag can
  // give the change away.
  other_port.replace(other_port.find("38575"), 5, "38576");
  const std::string other_nonce(32, 'f');
  struct Case {
    const char* name;
    std::string datagram;
    std::string nonce;
    Bytes secret;
  };
  // The port 0 case is made with the right secret and nonce, so the port's value alone must get it
  // refused.
  const Case refused[] = {
      {"another request's answer", good, other_nonce, secret},
      {"another code's answer", make_here_answer(secret_of("ACDEFH36"), nonce, 38575), nonce, secret},
      {"a port changed on the way", other_port, nonce, secret},
      {"port 0", make_here_answer(secret, nonce, 0), nonce, secret},
      {"a request, not an answer", make_find_request(secret, nonce), nonce, secret},
      {"cut short", good.substr(0, good.size() - 1), nonce, secret},
  };
  for (const Case& c : refused) EXPECT_FALSE(read_here_answer(c.datagram, c.secret, c.nonce)) << c.name;
}

}  // namespace
}  // namespace quillimar::app::lan
