// One-time P-256 keys, ECDH (NIST CAVS) and ECDSA verification (RFC 6979 signatures).
#include <gtest/gtest.h>

#include "core/crypto/crypto.h"

namespace quillimar::crypto {
namespace {

// Throws on malformed hex, so it suits the constants only. The broken peer keys below go to
// shared_secret as text and never pass through here.
Bytes from_hex(std::string_view text) { return unhex(text).value(); }

// The 26 bytes of DER that precede an uncompressed P-256 point. The point itself is 65 bytes: 04,
// then x and y of 32 bytes each.
const std::string spki_prefix = "3059301306072a8648ce3d020106082a8648ce3d030107034200";

// NIST CAVS ECC CDH primitive, P-256, count 0.
const std::string peer_point =
    "04700c48f77f56584c5cc632ca65640db91b6bacce3a4df6b42ce7cc838833d287"
    "db71e509e3fd9b060ddb20ba5c51dcc5948d46fbf640dfe0441782cab85fa4ac";
const std::string own_scalar = "7d7dc5f71eb29ddaf80d6214632eeae03d9058af1fb6d22ed80badb62bc1a534";
const std::string own_point =
    "04ead218590119e8876b29146ff89ca61770c4edbbf97d38ce385ed281d8a6b230"
    "28af61281fd35e2fa7002523acc85a429cb06ee6648325389f59edfce1405141";
const std::string expected_secret = "46f4ca4b4ff70744f0e5b8be760008effe4ebeb70649ad6b2374e789910098f3";

// Builds a pair from fixed values in the same layout new_key_pair gives: the prefix and point as
// the public key, the bare scalar as the private one.
KeyPair known_pair() { return {from_hex(spki_prefix + own_point), SecretBytes(from_hex(own_scalar))}; }

TEST(KeyPair, IsFreshAndWellFormed) {
  const KeyPair first = new_key_pair(), second = new_key_pair();
  ASSERT_EQ(first.public_key.size(), public_key_size);
  EXPECT_EQ(hex(ByteView(first.public_key).first(26)), spki_prefix);
  // The point follows the 26-byte prefix directly, and 04 marks it as uncompressed.
  EXPECT_EQ(first.public_key[26], 0x04);
  EXPECT_EQ(first.scalar.size(), 32u);
  EXPECT_NE(first.public_key, second.public_key);
  EXPECT_NE(first.scalar, second.scalar);
}

TEST(Ecdh, KnownAnswer) {
  const auto secret = shared_secret(known_pair(), spki_prefix + peer_point);
  ASSERT_TRUE(secret);
  // The result is the x coordinate of the shared point, 32 bytes, with no hashing applied.
  EXPECT_EQ(hex(*secret), expected_secret);
}

TEST(Ecdh, BothSidesAgreeAndUpperCaseHexIsAccepted) {
  const KeyPair a = new_key_pair(), b = new_key_pair();
  std::string b_text = hex(b.public_key);
  // toupper is undefined for negative values, so the character goes through unsigned char first.
  for (char& c : b_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto ab = shared_secret(a, b_text);
  const auto ba = shared_secret(b, hex(a.public_key));
  ASSERT_TRUE(ab && ba);
  EXPECT_EQ(*ab, *ba);
}

TEST(Ecdh, RefusesUnusablePeerKeys) {
  std::string off_curve = spki_prefix + peer_point;
  // The last digit of y becomes 0, or 1 if it was 0 already, so it surely changes. The key keeps
  // its length and form, and only the curve equation can give it away.
  off_curve.back() = off_curve.back() == '0' ? '1' : '0';
  const std::string other_curve =  // secp256k1's OID in place of prime256v1
      "3056301006072a8648ce3d020106052b8104000a034200" + peer_point;
  const std::string compressed =  // a valid DER key, but with a compressed point
      "3039301306072a8648ce3d020106082a8648ce3d030107032200" "02" + peer_point.substr(2, 64);
  const std::string cases[] = {
      "",
      spki_prefix + peer_point + "0",            // odd length
      "zz" + spki_prefix.substr(2) + peer_point,  // not hex
      off_curve,
      other_curve,
      compressed,
      spki_prefix + "04" + std::string(128, '0'),  // (0, 0) is not on the curve
      spki_prefix + peer_point.substr(0, 64),        // cut short
      spki_prefix + peer_point + "00",               // trailing data
      "3059301306072a8648ce3d020106082a8648ce3d030108034200" + peer_point,  // prefix off by one byte
  };
  const KeyPair own = new_key_pair();
  // The own pair is valid, so each refusal comes from the peer's text. It has to come back as an
  // empty result, not as an exception.
  for (const auto& text : cases) EXPECT_FALSE(shared_secret(own, text)) << text;
}

TEST(PublicKeyPoint, TakesThePointFromTheFixedPrefixOrDer) {
  EXPECT_EQ(hex(p256_point_from_public_key(from_hex(spki_prefix + peer_point)).value()), peer_point);
  // A bare point without the DER around it is refused, even though the point is valid.
  EXPECT_FALSE(p256_point_from_public_key(from_hex(peer_point)));
}

// RFC 6979 A.2.5: P-256 with SHA-256.
const std::string signer =
    "0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"
    "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299";
// The signature is r followed by s, 32 bytes each, without DER. The cases below rely on this when
// they cut it at digit 64.
const std::string sample_signature =
    "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716"
    "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8";
const std::string test_signature =
    "f1abb023518351cd71d881567b1ea663ed3efcf6c5132b354f28d3b0b7d38367"
    "019f4113742a2b14bd25926b49c649155f267e60d3814b4c0cc84250e46f0083";

TEST(Ecdsa, VerifiesKnownSignatures) {
  EXPECT_TRUE(ecdsa_p256_verify(from_hex(signer), as_bytes("sample"), from_hex(sample_signature)));
  EXPECT_TRUE(ecdsa_p256_verify(from_hex(signer), as_bytes("test"), from_hex(test_signature)));
}

TEST(Ecdsa, RefusesWrongMessagesSignaturesAndKeys) {
  // The group order n. Both r and s must lie between 1 and n - 1, so 0, n itself and a value above
  // n are each tried in either half.
  const std::string order = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";
  std::string flipped = sample_signature;
  // Digit 10 lies in r. It is replaced by a or b, whichever it is not, so the text stays valid
  // hex.
  flipped[10] = flipped[10] == 'a' ? 'b' : 'a';
  std::string off_curve = signer;
  off_curve.back() = off_curve.back() == '9' ? '8' : '9';
  struct Case {
    const char* what;
    std::string key, message, signature;
  } cases[] = {
      {"other message", signer, "test", sample_signature},
      {"changed signature", signer, "sample", flipped},
      {"r = 0", signer, "sample", std::string(64, '0') + sample_signature.substr(64)},
      {"s = n", signer, "sample", sample_signature.substr(0, 64) + order},
      {"r = n", signer, "sample", order + sample_signature.substr(64)},
      {"s = 0", signer, "sample", sample_signature.substr(0, 64) + std::string(64, '0')},
      {"r above n", signer, "sample", std::string(64, 'f') + sample_signature.substr(64)},
      {"s above n", signer, "sample", sample_signature.substr(0, 64) + std::string(64, 'f')},
      {"another valid key", peer_point, "sample", sample_signature},
      {"short signature", signer, "sample", sample_signature.substr(2)},
      {"point off the curve", off_curve, "sample", sample_signature},
      {"compressed key", "02" + signer.substr(2, 64), "sample", sample_signature},
  };
  // from_hex accepts each of these keys and signatures, so it is the verifier that has to refuse
  // them. The short signature lacks one byte, and the other valid key lies on the curve but did
  // not sign.
  for (const auto& c : cases)
    EXPECT_FALSE(ecdsa_p256_verify(from_hex(c.key), as_bytes(c.message), from_hex(c.signature))) << c.what;
}

}  // namespace
}  // namespace quillimar::crypto
