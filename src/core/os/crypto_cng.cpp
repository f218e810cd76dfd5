// The crypto primitives on Windows CNG (bcrypt).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/crypto/backend.h"

namespace quillimar::crypto {

namespace {

// An NTSTATUS is negative for warnings and errors, so success and informational codes both pass.
bool ok(NTSTATUS status) { return status >= 0; }

[[noreturn]] void fail(const char* what, NTSTATUS status) {
  char text[96];
  // Text beyond the 96 bytes is cut off, still with its terminator.
  std::snprintf(text, sizeof text, "crypto: %s (0x%08lX)", what, static_cast<unsigned long>(status));
  throw std::runtime_error(text);
}

// Providers are opened once and shared; CNG handles are safe across threads.
BCRYPT_ALG_HANDLE provider(const wchar_t* algorithm, ULONG flags = 0) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  const NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags);
  if (!ok(status)) fail("algorithm provider unavailable", status);
  return handle;
}

// The local static is initialised once even when threads race to it. If provider throws, it stays
// uninitialised and the next call tries again.
BCRYPT_ALG_HANDLE sha256_provider() {
  static BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA256_ALGORITHM);
  return handle;
}
BCRYPT_ALG_HANDLE hmac_provider() {
  // The flag lets a hash be created with a key; PBKDF2 below also uses this provider as its
  // pseudorandom function.
  static BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return handle;
}
BCRYPT_ALG_HANDLE gcm_provider() {
  static BCRYPT_ALG_HANDLE handle = [] {
    BCRYPT_ALG_HANDLE h = provider(BCRYPT_AES_ALGORITHM);
    // Set on the provider before it is handed out, so the keys made from it work in GCM mode.
    const NTSTATUS status =
        BCryptSetProperty(h, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                          sizeof(BCRYPT_CHAIN_MODE_GCM), 0);
    if (!ok(status)) fail("AES-GCM unavailable", status);
    return h;
  }();
  return handle;
}
BCRYPT_ALG_HANDLE ecdh_provider() {
  static BCRYPT_ALG_HANDLE handle = provider(BCRYPT_ECDH_P256_ALGORITHM);
  return handle;
}
BCRYPT_ALG_HANDLE ecdsa_provider() {
  static BCRYPT_ALG_HANDLE handle = provider(BCRYPT_ECDSA_P256_ALGORITHM);
  return handle;
}

// Owns one CNG key. Copying is off because two owners would destroy the same handle.
struct KeyHandle {
  BCRYPT_KEY_HANDLE handle = nullptr;
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (handle) BCryptDestroyKey(handle);
  }
};

// BCRYPT_ECCKEY_BLOB header, then X, Y (and d for a private blob), each 32 bytes big-endian.
SecretBytes ecc_blob(ULONG magic, ByteView point, ByteView scalar) {
  // The header takes 8 bytes, so a public blob has 72 bytes and a private one, with its 32-byte
  // scalar, 104.
  SecretBytes blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64 + scalar.size());
  BCRYPT_ECCKEY_BLOB header{magic, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  // Skips the format byte in front of X and Y. The point must be 65 bytes long, as exactly 64
  // bytes are set aside for the rest.
  std::copy(point.begin() + 1, point.end(), blob.data() + sizeof header);
  std::copy(scalar.begin(), scalar.end(), blob.data() + sizeof header + 64);
  return blob;
}

// Reports a refused key as false instead of throwing, so callers can treat a bad point as an
// ordinary failure.
bool import_key(BCRYPT_ALG_HANDLE algorithm, const wchar_t* type, const SecretBytes& blob, KeyHandle& key) {
  return ok(BCryptImportKeyPair(algorithm, nullptr, type, &key.handle, const_cast<PUCHAR>(blob.data()),
                                static_cast<ULONG>(blob.size()), 0));
}

}  // namespace

namespace backend {

Digest sha256(ByteView bytes) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  Digest out{};
  // Each later step runs only if the one before it succeeded, so the hash is destroyed in one
  // place before any failure is thrown.
  NTSTATUS status = BCryptCreateHash(sha256_provider(), &hash, nullptr, 0, nullptr, 0, 0);
  if (ok(status)) status = BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()), 0);
  if (ok(status)) status = BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0);
  if (hash) BCryptDestroyHash(hash);
  if (!ok(status)) fail("SHA-256 failed", status);
  return out;
}

// The parts are hashed as one stream with nothing between them: "ab", "c" gives the same digest as
// "a", "bc". Callers that need the boundaries to count must encode them in the parts.
Digest hmac_sha256(ByteView key, std::initializer_list<ByteView> parts) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  Digest out{};
  // Gives CNG a non-null pointer to go with a length of 0 when the key is empty.
  static UCHAR no_key = 0;
  NTSTATUS status = BCryptCreateHash(hmac_provider(), &hash, nullptr, 0,
                                     key.empty() ? &no_key : const_cast<PUCHAR>(key.data()),
                                     static_cast<ULONG>(key.size()), 0);
  for (ByteView part : parts)
    if (ok(status) && !part.empty())
      status = BCryptHashData(hash, const_cast<PUCHAR>(part.data()), static_cast<ULONG>(part.size()), 0);
  if (ok(status)) status = BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0);
  if (hash) BCryptDestroyHash(hash);
  if (!ok(status)) fail("HMAC failed", status);
  return out;
}

SecretBytes pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                               std::size_t length) {
  SecretBytes out(length);
  static UCHAR empty = 0;
  const NTSTATUS status = BCryptDeriveKeyPBKDF2(
      hmac_provider(), password.empty() ? &empty : const_cast<PUCHAR>(password.data()),
      static_cast<ULONG>(password.size()), salt.empty() ? &empty : const_cast<PUCHAR>(salt.data()),
      static_cast<ULONG>(salt.size()), iterations, out.data(), static_cast<ULONG>(length), 0);
  if (!ok(status)) fail("PBKDF2 failed", status);
  return out;
}

void new_p256_key(SecretBytes& scalar, Bytes& point) {
  // CNG draws the scalar from the system's preferred generator.
  KeyHandle key;
  NTSTATUS status = BCryptGenerateKeyPair(ecdh_provider(), &key.handle, 256, 0);
  if (ok(status)) status = BCryptFinalizeKeyPair(key.handle, 0);
  ULONG size = 0;
  // With no buffer this export only reports the size needed; the second one fills the blob.
  if (ok(status)) status = BCryptExportKey(key.handle, nullptr, BCRYPT_ECCPRIVATE_BLOB, nullptr, 0, &size, 0);
  SecretBytes blob(size);
  if (ok(status)) status = BCryptExportKey(key.handle, nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(), size, &size, 0);
  // The exact size, 8 + 96 = 104 bytes, is checked before X, Y and d are read at fixed offsets.
  if (!ok(status) || size != sizeof(BCRYPT_ECCKEY_BLOB) + 96) fail("key pair failed", status);
  const std::uint8_t* xyd = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
  // Builds the uncompressed form: 0x04, then X and Y, 65 bytes in all. The last 32 bytes of the
  // blob become the scalar.
  point.assign(1, 0x04);
  point.insert(point.end(), xyd, xyd + 64);
  scalar = SecretBytes(ByteView(xyd + 64, 32));
}

// Gives nothing when a key is refused or the agreement fails. The own point must belong to the
// scalar, since both go into one private blob.
std::optional<SecretBytes> p256_ecdh(ByteView scalar, ByteView own_point, ByteView peer_point) {
  // Comes before ecc_blob, which relies on the length and drops the first byte unseen.
  if (peer_point.size() != 65 || peer_point[0] != 0x04) return std::nullopt;
  KeyHandle own, peer;
  if (!import_key(ecdh_provider(), BCRYPT_ECCPRIVATE_BLOB, ecc_blob(BCRYPT_ECDH_PRIVATE_P256_MAGIC, own_point, scalar), own))
    return std::nullopt;
  // Import validates that the point lies on the curve.
  if (!import_key(ecdh_provider(), BCRYPT_ECCPUBLIC_BLOB, ecc_blob(BCRYPT_ECDH_PUBLIC_P256_MAGIC, peer_point, {}), peer))
    return std::nullopt;
  BCRYPT_SECRET_HANDLE agreed = nullptr;
  NTSTATUS status = BCryptSecretAgreement(own.handle, peer.handle, &agreed, 0);
  if (!ok(status)) return std::nullopt;
  SecretBytes secret(32);
  ULONG size = 0;
  status = BCryptDeriveKey(agreed, BCRYPT_KDF_RAW_SECRET, nullptr, secret.data(), 32, &size, 0);
  // Released before the result is checked, so the failure path frees it too.
  BCryptDestroySecret(agreed);
  if (!ok(status) || size != 32) return std::nullopt;
  // The raw secret comes little-endian.
  std::reverse(secret.data(), secret.data() + 32);
  return secret;
}

// Takes a finished digest, not the message. CNG expects the signature as r and s side by side, 32
// bytes each, not DER. A refused key and a wrong signature both give false.
bool p256_verify_digest(ByteView point, ByteView digest, ByteView signature) {
  KeyHandle key;
  if (!import_key(ecdsa_provider(), BCRYPT_ECCPUBLIC_BLOB, ecc_blob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, point, {}), key))
    return false;
  return ok(BCryptVerifySignature(key.handle, nullptr, const_cast<PUCHAR>(digest.data()),
                                  static_cast<ULONG>(digest.size()), const_cast<PUCHAR>(signature.data()),
                                  static_cast<ULONG>(signature.size()), 0));
}

}  // namespace backend

namespace {

// Chained calls for one record need whole blocks but the last, and Wine's CNG does not chain
// them at all: each piece is put where its ciphertext goes, and the record is sealed there in
// one call when it ends.
class CngGcm final : public GcmKey::Impl {
 public:
  // Reads 32 bytes whatever size the view has, so the key must be that long.
  explicit CngGcm(ByteView key) {
    const NTSTATUS status = BCryptGenerateSymmetricKey(gcm_provider(), &key_.handle, nullptr, 0,
                                                       const_cast<PUCHAR>(key.data()), 32, 0);
    if (!ok(status)) fail("cipher set-up failed", status);
  }

  // Only notes the record number; no encryption happens until finish_seal.
  void begin_seal(std::uint64_t counter) override {
    counter_ = counter;
    record_ = nullptr;
    size_ = 0;
  }

  // Only the first out is remembered, so each later piece must go directly behind the one before,
  // as FrameWriter::write does by advancing out_used_. The buffer holds plaintext until
  // finish_seal runs.
  void seal_piece(ByteView plaintext, std::uint8_t* out) override {
    if (record_ == nullptr) record_ = out;
    // A piece already in place is left alone; memmove allows source and target to overlap.
    if (plaintext.data() != out) std::memmove(out, plaintext.data(), plaintext.size());
    size_ += plaintext.size();
  }

  void finish_seal(std::uint8_t* tag) override {
    // Keeps the size within the ULONG that length() casts it to.
    if (size_ > 0xFFFFFFF0u) throw std::length_error("record too large for CNG");
    // Here the tag is an output: CNG writes it through the pointer stored in info_.
    start(counter_, tag);
    // A record without pieces has no address yet, so it is sealed as an empty span that yields
    // only a tag.
    const std::span<std::uint8_t> record(record_ ? record_ : &empty_, size_);
    ULONG written = 0;
    const NTSTATUS status = BCryptEncrypt(key_.handle, input(record), length(record), &info_, nullptr, 0,
                                          input(record), length(record), &written, 0);
    if (!ok(status)) fail("sealing failed", status);
  }

  bool open_in_place(std::uint64_t counter, std::span<std::uint8_t> ciphertext, ByteView tag) override {
    // One call per record: CNG checks the tag itself and releases no plaintext when it fails.
    if (ciphertext.size() > 0xFFFFFFF0u) return false;
    // CNG takes the tag through a non-const pointer, so it gets a copy and the caller's view stays
    // untouched. The copy has room for tag_size bytes, so the tag must not be longer.
    std::uint8_t expected[tag_size];
    std::copy(tag.begin(), tag.end(), expected);
    start(counter, expected);
    ULONG written = 0;
    const NTSTATUS status = BCryptDecrypt(key_.handle, input(ciphertext), length(ciphertext), &info_, nullptr, 0,
                                          input(ciphertext), length(ciphertext), &written, 0);
    if (!ok(status)) {
      // The ciphertext is destroyed as well, so a failed record cannot be tried again from the
      // same buffer.
      secure_wipe(ciphertext.data(), ciphertext.size());
      return false;
    }
    return true;
  }

 private:
  // info_ only points at the nonce and the tag: nonce_ is a member so that it outlives this call,
  // and the tag must stay in place until CNG returns. Sealing two records with the same counter
  // under one key would repeat a GCM nonce, which breaks both secrecy and authentication.
  void start(std::uint64_t counter, std::uint8_t* tag) {
    nonce_ = backend::record_nonce(counter);
    // Resets the whole structure, so the fields must be set after it.
    BCRYPT_INIT_AUTH_MODE_INFO(info_);
    info_.pbNonce = nonce_.data();
    info_.cbNonce = static_cast<ULONG>(nonce_.size());
    info_.pbTag = tag;
    info_.cbTag = tag_size;
  }

  // CNG's parameters are not const, and an empty view may have a null pointer, which empty_
  // replaces.
  static PUCHAR input(ByteView bytes) { return bytes.empty() ? &empty_ : const_cast<PUCHAR>(bytes.data()); }
  static ULONG length(ByteView bytes) { return static_cast<ULONG>(bytes.size()); }

  KeyHandle key_;
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info_{};
  std::array<std::uint8_t, 12> nonce_{};
  std::uint64_t counter_ = 0;
  std::uint8_t* record_ = nullptr;
  std::size_t size_ = 0;
  static inline UCHAR empty_ = 0;
};

}  // namespace

// Throws std::runtime_error when CNG refuses the key, so a returned object has a usable cipher.
std::unique_ptr<GcmKey::Impl> backend::gcm_key(ByteView key) { return std::make_unique<CngGcm>(key); }

}  // namespace quillimar::crypto
