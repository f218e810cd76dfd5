#pragma once
// The primitives each crypto library supplies; everything else is portable.
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

#include "core/crypto/crypto.h"

namespace quillimar::crypto {

// One AES-256-GCM key as the library holds it; GcmKey checks sizes and limits before calling.
class GcmKey::Impl {
 public:
  virtual ~Impl() = default;
  virtual void begin_seal(std::uint64_t counter) = 0;
  virtual void seal_piece(ByteView plaintext, std::uint8_t* out) = 0;
  virtual void finish_seal(std::uint8_t* tag) = 0;
  virtual bool open_in_place(std::uint64_t counter, std::span<std::uint8_t> ciphertext, ByteView tag) = 0;
};

}  // namespace quillimar::crypto

namespace quillimar::crypto::backend {

// The 12-byte record nonce: four zero bytes, then the counter big-endian.
std::array<std::uint8_t, 12> record_nonce(std::uint64_t counter);

// A 32-byte key, kept expanded for many records.
std::unique_ptr<GcmKey::Impl> gcm_key(ByteView key);

Digest sha256(ByteView bytes);
Digest hmac_sha256(ByteView key, std::initializer_list<ByteView> parts);
SecretBytes pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                               std::size_t length);

// A fresh P-256 key: the scalar (32 bytes, big-endian) and the 65-byte uncompressed point.
void new_p256_key(SecretBytes& scalar, Bytes& point);

// x-coordinate of scalar·peer; nothing when the peer point is not a valid P-256 point.
std::optional<SecretBytes> p256_ecdh(ByteView scalar, ByteView own_point, ByteView peer_point);

// ECDSA verification of a 32-byte digest; r and s are already known to be in range.
bool p256_verify_digest(ByteView point, ByteView digest, ByteView signature);

}  // namespace quillimar::crypto::backend
