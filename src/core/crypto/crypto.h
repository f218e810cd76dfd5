#pragma once
// The cryptographic operations the link, the log and updates are built from.
// All functions are free of shared state and may run on any thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace quillimar::crypto {

using Digest = std::array<std::uint8_t, 32>;

// n bytes from the system random source (fatal when it fails).
Bytes random_bytes(std::size_t n);

// Lower-case hex, two digits per byte, high nibble first.
std::string hex(ByteView bytes);
// Either letter case; nothing for an odd length or a non-hex character.
std::optional<Bytes> unhex(std::string_view text);
// A secret written in hex (a code's secret), kept only in memory that is wiped when dropped.
std::optional<SecretBytes> secret_from_hex(std::string_view text);

Digest sha256(ByteView bytes);

// HMAC-SHA256 over the concatenation of the parts.
Digest hmac_sha256(ByteView key, std::initializer_list<ByteView> parts);

SecretBytes pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                               std::size_t length);

// A one-time P-256 key pair: the 91-byte DER SubjectPublicKeyInfo and the secret scalar.
struct KeyPair {
  Bytes public_key;
  SecretBytes scalar;
};
inline constexpr std::size_t public_key_size = 91;

KeyPair new_key_pair();

// The 32-byte x-coordinate of the ECDH product, or nothing for an unusable peer key.
std::optional<SecretBytes> shared_secret(const KeyPair& own, std::string_view peer_public_key_hex);

// The 65-byte SEC1 point inside a P-256 public key (the fixed SubjectPublicKeyInfo prefix
// or any DER SubjectPublicKeyInfo for P-256); nothing for other curves or malformed input.
// The point is not checked against the curve here.
std::optional<Bytes> p256_point_from_public_key(ByteView public_key);

// ECDSA P-256 with SHA-256 over the message; the key is a 65-byte uncompressed point and the
// signature is r then s, 32 bytes each.
bool ecdsa_p256_verify(ByteView public_point, ByteView message, ByteView signature);

// 64 lower-case hex digits of HMAC-SHA256 over "Quillimar-link|" label "|qr|" transcript.
std::string link_proof(ByteView key, std::string_view label, std::string_view transcript);

struct LinkKeys {
  SecretBytes host_to_scanner;
  SecretBytes scanner_to_host;
};
LinkKeys link_keys(ByteView code_secret, ByteView shared_secret, std::string_view host_nonce,
                   std::string_view scanner_nonce);

inline constexpr std::size_t tag_size = 16;
inline constexpr std::uint64_t max_plaintext = std::uint64_t{1} << 36;

// AES-256-GCM under one direction's key. Keeps the expanded key so sealing many records
// costs no set-up; the nonce is four zero bytes then the record counter.
class GcmKey {
 public:
  explicit GcmKey(ByteView key);
  ~GcmKey();
  GcmKey(GcmKey&&) noexcept;
  GcmKey& operator=(GcmKey&&) noexcept;

  // Appends ciphertext and tag to out. Throws std::length_error above max_plaintext.
  void seal(std::uint64_t counter, ByteView plaintext, Bytes& out);
  // Writes the plaintext to out (replacing its contents); false when the record didn't
  // check out, and then out holds nothing.
  [[nodiscard]] bool open(std::uint64_t counter, ByteView sealed, Bytes& out);

  // One record sealed from pieces, so that its plaintext never has to be gathered first:
  // begin_seal, then seal_piece for each piece, then finish_seal. Each piece's ciphertext
  // goes right after the previous one's (out may equal the piece: sealing in place); it is
  // complete only once finish_seal has written the 16-byte tag, so the output must stay put
  // until then. Throws std::length_error above max_plaintext.
  void begin_seal(std::uint64_t counter);
  void seal_piece(ByteView plaintext, std::uint8_t* out);
  void finish_seal(std::uint8_t* tag);

  // Replaces the ciphertext by its plaintext where it lies; false when the record didn't
  // check out, and then the bytes are wiped.
  [[nodiscard]] bool open_in_place(std::uint64_t counter, std::span<std::uint8_t> ciphertext, ByteView tag);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::uint64_t sealed_so_far_ = 0;
};

Bytes seal(ByteView key, std::uint64_t counter, ByteView plaintext);
std::optional<Bytes> open(ByteView key, std::uint64_t counter, ByteView sealed);

// Constant-time comparison of two equal-length byte strings (false when lengths differ).
bool equal_in_constant_time(ByteView a, ByteView b);

// The crypto library this build runs on, as it names itself ("OpenSSL 3.5.7 …").
std::string library_version();

}  // namespace quillimar::crypto
