#include "core/crypto/crypto.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/crypto/backend.h"
#include "core/os/random.h"

namespace quillimar::crypto {

namespace {

// DER SubjectPublicKeyInfo prefix of an uncompressed P-256 key.
constexpr std::array<std::uint8_t, 26> p256_spki_prefix = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
// Both identifiers are the content bytes alone, without tag and length, because that is what
// DerReader::element returns for comparison.
constexpr std::array<std::uint8_t, 7> oid_ec_public_key = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
constexpr std::array<std::uint8_t, 8> oid_prime256v1 = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};

// The P-256 group order n, big-endian.
constexpr std::array<std::uint8_t, 32> p256_order = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

// 0 < value < n for a 32-byte big-endian number.
bool in_scalar_range(ByteView value) {
  if (value.size() != 32) return false;
  if (std::all_of(value.begin(), value.end(), [](std::uint8_t b) { return b == 0; })) return false;
  // For big-endian numbers of equal length, byte order is numeric order. The value n itself is not
  // less, so it is refused.
  return std::lexicographical_compare(value.begin(), value.end(), p256_order.begin(), p256_order.end());
}

// A minimal strict DER reader: one element of the expected tag, definite minimal length.
struct DerReader {
  ByteView rest;

  // On success, rest moves past the element; on failure it stays put. From 30 03 02 01 05 with tag
  // 0x30 it returns 02 01 05 and leaves rest empty. The result is a view into the input, not a
  // copy.
  std::optional<ByteView> element(std::uint8_t tag) {
    if (rest.size() < 2 || rest[0] != tag) return std::nullopt;
    std::size_t length = rest[1];
    std::size_t header = 2;
    if (length & 0x80) {
      // In the long form the low seven bits count the length bytes that follow. Zero means
      // indefinite length, which DER forbids, and two bytes already reach 65535, far more than a
      // P-256 key needs.
      const std::size_t count = length & 0x7f;
      if (count == 0 || count > 2 || rest.size() < 2 + count) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | rest[2 + i];
      // Refuses a length that had a shorter form: 81 59 fits in one plain byte, and 82 00 90 fits
      // in 81 90.
      if (length < 0x80 || (count == 2 && length < 0x100)) return std::nullopt;
      header += count;
    }
    if (rest.size() - header < length) return std::nullopt;
    ByteView content = rest.subspan(header, length);
    rest = rest.subspan(header + length);
    return content;
  }
};

// The four-iterator form also compares lengths, so a mere prefix does not match.
bool same(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

}  // namespace

Bytes random_bytes(std::size_t n) {
  Bytes out(n);
  os::system_random(out);
  return out;
}

std::string hex(ByteView bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0f]);
  }
  return text;
}

std::optional<Bytes> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // "4f" gives 4 and 15, so (4 << 4) | 15 = 0x4f. A bad character gives -1 and is caught before
    // the shift.
    const int high = nibble(text[2 * i]);
    const int low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>((high << 4) | low);
  }
  return out;
}

std::optional<SecretBytes> secret_from_hex(std::string_view text) {
  std::optional<Bytes> bytes = unhex(text);
  if (!bytes) return std::nullopt;
  SecretBytes secret(*bytes);
  secure_wipe(bytes->data(), bytes->size());
  return secret;
}

Digest sha256(ByteView bytes) { return backend::sha256(bytes); }

Digest hmac_sha256(ByteView key, std::initializer_list<ByteView> parts) {
  return backend::hmac_sha256(key, parts);
}

SecretBytes pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                               std::size_t length) {
  return backend::pbkdf2_hmac_sha256(password, salt, iterations, length);
}

KeyPair new_key_pair() {
  KeyPair pair;
  Bytes point;
  backend::new_p256_key(pair.scalar, point);
  // The 26-byte prefix and the 65-byte point make up the 91 bytes of public_key_size.
  pair.public_key.assign(p256_spki_prefix.begin(), p256_spki_prefix.end());
  pair.public_key.insert(pair.public_key.end(), point.begin(), point.end());
  return pair;
}

std::optional<Bytes> p256_point_from_public_key(ByteView key) {
  // The common encoding skips the parser. The size is tested first so that taking the first 26
  // bytes stays in range.
  if (key.size() == public_key_size && same(key.first(p256_spki_prefix.size()), p256_spki_prefix))
    return Bytes(key.begin() + p256_spki_prefix.size(), key.end());

  DerReader outer{key};
  auto spki = outer.element(0x30);
  // Leftover bytes are refused here and at both inner levels, so nothing can trail the key or hide
  // inside it.
  if (!spki || !outer.rest.empty()) return std::nullopt;
  DerReader fields{*spki};
  auto algorithm = fields.element(0x30);
  auto bit_string = fields.element(0x03);
  if (!algorithm || !bit_string || !fields.rest.empty()) return std::nullopt;
  DerReader ids{*algorithm};
  auto kind = ids.element(0x06);
  auto curve = ids.element(0x06);
  if (!kind || !curve || !ids.rest.empty()) return std::nullopt;
  if (!same(*kind, oid_ec_public_key) || !same(*curve, oid_prime256v1)) return std::nullopt;
  // No unused bits, then an uncompressed point.
  if (bit_string->size() != 66 || (*bit_string)[0] != 0x00 || (*bit_string)[1] != 0x04)
    return std::nullopt;
  // Drops the unused-bits byte, leaving 65 of the 66.
  return Bytes(bit_string->begin() + 1, bit_string->end());
}

std::optional<SecretBytes> shared_secret(const KeyPair& own, std::string_view peer_public_key_hex) {
  const auto peer_key = unhex(peer_public_key_hex);
  if (!peer_key) return std::nullopt;
  const auto peer_point = p256_point_from_public_key(*peer_key);
  if (!peer_point) return std::nullopt;
  const auto own_point = p256_point_from_public_key(own.public_key);
  // The backend multiplies by whatever scalar it gets, so the range is checked here. A default
  // KeyPair has an empty scalar and gives nothing.
  if (!own_point || !in_scalar_range(own.scalar)) return std::nullopt;
  return backend::p256_ecdh(own.scalar, *own_point, *peer_point);
}

bool ecdsa_p256_verify(ByteView public_point, ByteView message, ByteView signature) {
  if (public_point.size() != 65 || public_point[0] != 0x04 || signature.size() != 64) return false;
  // ECDSA defines r and s only between 1 and n - 1; the backend takes this as done.
  if (!in_scalar_range(signature.first(32)) || !in_scalar_range(signature.subspan(32))) return false;
  const Digest digest = sha256(message);
  return backend::p256_verify_digest(public_point, digest, signature);
}

std::string link_proof(ByteView key, std::string_view label, std::string_view transcript) {
  const Digest mac = hmac_sha256(key, {as_bytes("Quillimar-link|"), as_bytes(label), as_bytes("|qr|"),
                                       as_bytes(transcript)});
  return hex(mac);
}

LinkKeys link_keys(ByteView code_secret, ByteView shared, std::string_view host_nonce,
                   std::string_view scanner_nonce) {
  // The code's secret keys a hash of both nonces and the ECDH result, so the keys depend on all of
  // them. Both ends must pass the host's nonce first, or their keys differ.
  Digest prk_bytes = hmac_sha256(code_secret, {as_bytes("Quillimar-qr-keys|"), as_bytes(host_nonce),
                                               as_bytes("|"), as_bytes(scanner_nonce), as_bytes("|"),
                                               shared});
  const SecretBytes prk{ByteView(prk_bytes)};
  // A Digest is a plain array that nothing wipes when it goes out of scope, unlike the SecretBytes
  // copy.
  secure_wipe(prk_bytes.data(), prk_bytes.size());
  // Different labels give each direction its own key, so both can use the same record counters
  // without repeating a nonce under one key.
  Digest host = hmac_sha256(prk, {as_bytes("host-to-scanner")});
  Digest scanner = hmac_sha256(prk, {as_bytes("scanner-to-host")});
  LinkKeys keys{SecretBytes(ByteView(host)), SecretBytes(ByteView(scanner))};
  secure_wipe(host.data(), host.size());
  secure_wipe(scanner.data(), scanner.size());
  return keys;
}

namespace backend {

std::array<std::uint8_t, 12> record_nonce(std::uint64_t counter) {
  std::array<std::uint8_t, 12> nonce{};
  // The shift runs from 56 down to 0, top byte first. Counter 0x0102 gives ten zero bytes, then 01
  // 02.
  for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
  return nonce;
}

}  // namespace backend

GcmKey::GcmKey(ByteView key) {
  if (key.size() != 32) throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
  impl_ = backend::gcm_key(key);
}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
GcmKey::~GcmKey() = default;
GcmKey::GcmKey(GcmKey&&) noexcept = default;
GcmKey& GcmKey::operator=(GcmKey&&) noexcept = default;

// A counter must not be sealed twice under one key: GCM would repeat its keystream, and the two
// ciphertexts would reveal the XOR of their plaintexts.
void GcmKey::begin_seal(std::uint64_t counter) {
  sealed_so_far_ = 0;
  impl_->begin_seal(counter);
}

void GcmKey::seal_piece(ByteView plaintext, std::uint8_t* out) {
  // The running total never exceeds the limit, so the subtraction can't wrap. With 10 bytes left,
  // a piece of 11 throws before anything is encrypted.
  if (plaintext.size() > max_plaintext - sealed_so_far_) throw std::length_error("plaintext above the GCM limit");
  sealed_so_far_ += plaintext.size();
  if (!plaintext.empty()) impl_->seal_piece(plaintext, out);
}

void GcmKey::finish_seal(std::uint8_t* tag) { impl_->finish_seal(tag); }

bool GcmKey::open_in_place(std::uint64_t counter, std::span<std::uint8_t> ciphertext, ByteView tag) {
  // The backend copies the tag into a 16-byte array, so a longer one would overrun it.
  if (tag.size() != tag_size) return false;
  return impl_->open_in_place(counter, ciphertext, tag);
}

void GcmKey::seal(std::uint64_t counter, ByteView plaintext, Bytes& out) {
  // Checked before the resize, so a refused record leaves out unchanged.
  if (plaintext.size() > max_plaintext) throw std::length_error("plaintext above the GCM limit");
  const std::size_t start = out.size();
  // This may move the buffer, so plaintext must not be a view into out. With 5 bytes present and
  // 10 to seal, out grows to 31: ciphertext at 5 to 14, tag at 15 to 30.
  out.resize(start + plaintext.size() + tag_size);
  begin_seal(counter);
  seal_piece(plaintext, out.data() + start);
  finish_seal(out.data() + start + plaintext.size());
}

bool GcmKey::open(std::uint64_t counter, ByteView sealed, Bytes& out) {
  // Clearing comes first, so sealed must not be a view into out.
  out.clear();
  if (sealed.size() < tag_size) return false;
  out.assign(sealed.begin(), sealed.end() - tag_size);
  if (!open_in_place(counter, out, sealed.last(tag_size))) {
    out.clear();
    return false;
  }
  return true;
}

Bytes seal(ByteView key, std::uint64_t counter, ByteView plaintext) {
  GcmKey sealer(key);
  Bytes out;
  sealer.seal(counter, plaintext, out);
  return out;
}

std::optional<Bytes> open(ByteView key, std::uint64_t counter, ByteView sealed) {
  // A key of the wrong size throws; only a record that fails to open gives nothing.
  GcmKey opener(key);
  Bytes out;
  if (!opener.open(counter, sealed, out)) return std::nullopt;
  return out;
}

bool equal_in_constant_time(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  volatile std::uint8_t difference = 0;
  // Collects every difference instead of stopping at the first, so the time taken doesn't show
  // where the strings part. The volatile keeps the loop from being cut short.
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace quillimar::crypto
