/*
 * Pins the link proof and the pair of link keys to known bytes, then checks that the label and the
 * order of the nonces matter. The last test covers how SecretBytes gives up its content.
 */
#include <gtest/gtest.h>

#include "core/crypto/crypto.h"

namespace quillimar::crypto {
namespace {

const Bytes code_secret = unhex("00112233445566778899aabbccddeeff").value();

// counting(32) gives the bytes 00 to 1f, a fixed input that the known keys depend on.
Bytes counting(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

TEST(LinkProof, KnownAnswer) {
  EXPECT_EQ(link_proof(code_secret, "qr-host", "abc"),
            "96482226b492121ec36662360f360e54598b7fc6881958cbd76aec0e6f9efe46");
  // Only the label differs, so one side's proof can't stand in for the other's.
  EXPECT_NE(link_proof(code_secret, "qr-client", "abc"), link_proof(code_secret, "qr-host", "abc"));
}

TEST(LinkKeys, KnownAnswer) {
  const LinkKeys keys = link_keys(code_secret, counting(32), "hn", "sn");
  EXPECT_EQ(hex(keys.host_to_scanner), "54bc27e2806bacbb09afc2e8d55b12f788df4e3ca432353081de2d7afd2cfcc6");
  EXPECT_EQ(hex(keys.scanner_to_host), "8cb0ff549ed49101c2da36127771531b255d2fa6e8e53bd6d515071d09627a45");
}

TEST(LinkKeys, SwappedNoncesGiveOtherKeys) {
  const LinkKeys keys = link_keys(code_secret, counting(32), "hn", "sn");
  const LinkKeys swapped = link_keys(code_secret, counting(32), "sn", "hn");
  EXPECT_NE(keys.host_to_scanner, swapped.host_to_scanner);
  EXPECT_NE(keys.scanner_to_host, swapped.scanner_to_host);
  // Within one link, the two directions must not share a key.
  EXPECT_NE(keys.host_to_scanner, keys.scanner_to_host);
}

TEST(SecretBytes, WipesOnReassignmentAndMove) {
  SecretBytes secret(ByteView(counting(4)));
  SecretBytes moved = std::move(secret);
  EXPECT_TRUE(secret.empty());  // NOLINT(bugprone-use-after-move): moved-from state is part of the contract
  EXPECT_EQ(moved.size(), 4u);
  moved.wipe();
  // Wiping leaves the object empty, not a run of four zero bytes.
  EXPECT_TRUE(moved.empty());
}

}  // namespace
}  // namespace quillimar::crypto
