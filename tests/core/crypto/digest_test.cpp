// SHA-256 (FIPS 180-4), HMAC-SHA256 (RFC 4231) and PBKDF2-HMAC-SHA256 known answers.
#include <gtest/gtest.h>

#include <string>

#include "core/crypto/crypto.h"

namespace quillimar::crypto {
namespace {

// value() throws if unhex refuses the text, so a mistyped constant fails its test instead of
// passing as other bytes.
Bytes from_hex(std::string_view text) { return unhex(text).value(); }

// The count is in pieces, not characters: "0b" repeated 20 times is 40 digits, a 20-byte key.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Sha256, KnownAnswers) {
  EXPECT_EQ(hex(sha256(as_bytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256(as_bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes need a second 64-byte block, since the padding byte and the 8-byte length bring
  // them to 65.
  EXPECT_EQ(hex(sha256(as_bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

struct HmacCase {
  std::string key_hex;
  std::string data;
  std::string expected;
};

TEST(Hmac, Rfc4231KnownAnswers) {
  const HmacCase cases[] = {
        HmacCase{repeat("0b", 20), "Hi There",
                 "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacCase{"4a656665", "what do ya want for nothing?",
                 "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than the block is hashed first.
        HmacCase{repeat("aa", 131), "Test Using Larger Than Block-Size Key - Hash Key First",
                 "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(hmac_sha256(from_hex(c.key_hex), {as_bytes(c.data)})), c.expected) << c.data;
}

TEST(Hmac, PartsAreConcatenated) {
  const Bytes key = from_hex("4a656665");
  // The empty middle part must change nothing, and no separator or length may enter the digest
  // between parts.
  EXPECT_EQ(hmac_sha256(key, {as_bytes("what do ya"), as_bytes(""), as_bytes(" want for nothing?")}),
            hmac_sha256(key, {as_bytes("what do ya want for nothing?")}));
}

struct Pbkdf2Case {
  std::string password;
  std::string salt;
  std::uint32_t iterations;
  // Its length also sets how many bytes are derived.
  std::string expected;
};

TEST(Pbkdf2, KnownAnswers) {
  const Pbkdf2Case cases[] = {
        Pbkdf2Case{"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        Pbkdf2Case{"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        Pbkdf2Case{"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        Pbkdf2Case{"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
                   "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
  };
  for (const auto& c : cases) {
    // Two digits make a byte, so 64 digits ask for 32 bytes. The last case has 80 digits and asks
    // for 40, more than one SHA-256 output, so a second block has to be derived and cut to 8
    // bytes.
    const SecretBytes key =
        pbkdf2_hmac_sha256(as_bytes(c.password), as_bytes(c.salt), c.iterations, c.expected.size() / 2);
    EXPECT_EQ(hex(key), c.expected) << c.password << " " << c.iterations;
  }
}

}  // namespace
}  // namespace quillimar::crypto
