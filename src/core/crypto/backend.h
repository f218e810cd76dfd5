#pragma once
// The primitives each crypto library supplies; everything else is portable.
#include <initializer_list>
#include <optional>

#include "core/crypto/crypto.h"

namespace quillimar::crypto::backend {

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
