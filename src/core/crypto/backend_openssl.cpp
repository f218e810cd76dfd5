// The crypto primitives on OpenSSL 3's libcrypto.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/crypto/backend.h"
#include "core/os/random.h"

namespace quillimar::crypto {

namespace {

// The free function is a template argument, so the deleter holds no state and each pointer type
// below is tied to its matching release call.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;
using PointPtr = std::unique_ptr<EC_POINT, Deleter<EC_POINT_free>>;
using BnCtxPtr = std::unique_ptr<BN_CTX, Deleter<BN_CTX_free>>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, Deleter<EVP_MAC_CTX_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG_free>>;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("crypto: ") + what); }

const EC_GROUP* p256() {
  // Built on first use under the language's thread-safe static initialisation, then shared and
  // never freed. If fail() throws, the static stays unset and the next call tries again.
  static const EC_GROUP* group = [] {
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    if (g == nullptr) fail("P-256 is not available");
    return g;
  }();
  return group;
}

EVP_MAC* hmac() {
  // Fetching searches the loaded providers, so it is done once and the result is shared by every
  // later MAC.
  static EVP_MAC* mac = [] {
    EVP_MAC* m = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (m == nullptr) fail("HMAC is not available");
    return m;
  }();
  return mac;
}

// Returns null for whatever it refuses, so callers can tell a bad peer key from a library failure,
// which throws.
PointPtr read_point(ByteView octets, BN_CTX* ctx) {
  PointPtr point(EC_POINT_new(p256()));
  // OpenSSL would also decode compressed points and the one-byte form of infinity. The length and
  // the leading 0x04 leave just the uncompressed form: 1 + 32 + 32 bytes.
  if (!point || octets.size() != 65 || octets[0] != 0x04) return nullptr;
  if (EC_POINT_oct2point(p256(), point.get(), octets.data(), octets.size(), ctx) != 1) return nullptr;
  // Infinity has no x-coordinate, and a point off the curve belongs to a different group, so
  // neither may reach the multiplication.
  if (EC_POINT_is_at_infinity(p256(), point.get()) || EC_POINT_is_on_curve(p256(), point.get(), ctx) != 1)
    return nullptr;
  return point;
}

}  // namespace

namespace backend {

Digest sha256(ByteView bytes) {
  Digest out{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1)
    fail("SHA-256 failed");
  return out;
}

// The parts are fed in order with nothing marking where one ends: {"ab", "c"} and {"a", "bc"} give
// the same MAC. Callers that need them told apart must put separators in.
Digest hmac_sha256(ByteView key, std::initializer_list<ByteView> parts) {
  MacCtxPtr ctx(EVP_MAC_CTX_new(hmac()));
  // The parameter constructor takes a non-const char*, hence a local array. The length 0 passed
  // with it makes OpenSSL measure the string itself.
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                               OSSL_PARAM_construct_end()};
  // To EVP_MAC_init a null key means "keep the key already set", and a new context has none. An
  // empty key therefore passes a real address with length 0.
  static const std::uint8_t no_key = 0;
  if (!ctx || EVP_MAC_init(ctx.get(), key.empty() ? &no_key : key.data(), key.size(), params) != 1)
    fail("HMAC set-up failed");
  for (ByteView part : parts)
    if (EVP_MAC_update(ctx.get(), part.data(), part.size()) != 1) fail("HMAC failed");
  Digest out{};
  std::size_t length = 0;
  if (EVP_MAC_final(ctx.get(), out.data(), &length, out.size()) != 1) fail("HMAC failed");
  return out;
}

SecretBytes pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                               std::size_t length) {
  SecretBytes out(length);
  // OpenSSL takes these lengths and the iteration count as int, so each must fit in one.
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                        salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations),
                        EVP_sha256(), static_cast<int>(length), out.data()) != 1)
    fail("PBKDF2 failed");
  return out;
}

void new_p256_key(SecretBytes& scalar, Bytes& point) {
  BnCtxPtr ctx(BN_CTX_new());
  BnPtr d(BN_secure_new());
  const BIGNUM* order = EC_GROUP_get0_order(p256());
  SecretBytes candidate(32);
  // Draw until 0 < d < n, so every scalar is equally likely.
  for (;;) {
    // A value out of range is thrown away, not reduced modulo n, which would favour small scalars.
    // Since n is just under 2^256 - 2^224 + 2^192, a redraw happens about once in 2^32 draws.
    os::system_random({candidate.data(), candidate.size()});
    if (!BN_bin2bn(candidate.data(), 32, d.get())) fail("bignum failed");
    if (!BN_is_zero(d.get()) && BN_cmp(d.get(), order) < 0) break;
  }
  PointPtr q(EC_POINT_new(p256()));
  // The scalar in the generator's place and a null point make this q = d·G.
  if (!q || EC_POINT_mul(p256(), q.get(), d.get(), nullptr, nullptr, ctx.get()) != 1) fail("key pair failed");
  point.assign(65, 0);
  if (EC_POINT_point2oct(p256(), q.get(), POINT_CONVERSION_UNCOMPRESSED, point.data(), point.size(),
                         ctx.get()) != 65)
    fail("key pair failed");
  // Handed over last, so a failure above leaves the caller's scalar as it was, and the candidate
  // is wiped on the way out.
  scalar = std::move(candidate);
}

// The caller's own point goes unused: the product needs only the scalar and the peer's point. A
// bad peer point gives nothing, while a failure inside OpenSSL throws.
std::optional<SecretBytes> p256_ecdh(ByteView scalar, ByteView, ByteView peer_point) {
  BnCtxPtr ctx(BN_CTX_new());
  PointPtr peer = read_point(peer_point, ctx.get());
  if (!peer) return std::nullopt;
  BnPtr d(BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), BN_secure_new()));
  PointPtr product(EC_POINT_new(p256()));
  BnPtr x(BN_secure_new());
  // Here the generator's scalar is null, so the product is d·peer with no multiple of G added.
  if (!d || !product || !x || EC_POINT_mul(p256(), product.get(), nullptr, peer.get(), d.get(), ctx.get()) != 1)
    fail("ECDH failed");
  if (EC_POINT_is_at_infinity(p256(), product.get())) return std::nullopt;
  if (EC_POINT_get_affine_coordinates(p256(), product.get(), x.get(), nullptr, ctx.get()) != 1)
    fail("ECDH failed");
  SecretBytes secret(32);
  // Padding keeps the secret at 32 bytes. An x that fits in 31 bytes gets a leading zero; without
  // it the two sides' key derivation could hash different lengths.
  if (BN_bn2binpad(x.get(), secret.data(), 32) != 32) fail("ECDH failed");
  return secret;
}

bool p256_verify_digest(ByteView point, ByteView digest, ByteView signature) {
  BnCtxPtr ctx(BN_CTX_new());
  // The parsed point is dropped at once. This call only turns a malformed or off-curve key into
  // false before OpenSSL builds its own key object from the same bytes.
  if (!read_point(point, ctx.get())) return false;

  ParamBldPtr build(OSSL_PARAM_BLD_new());
  if (!build ||
      OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_X9_62_prime256v1, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1)
    fail("ECDSA set-up failed");
  ParamPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr from_data(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* raw_key = nullptr;
  if (!params || !from_data || EVP_PKEY_fromdata_init(from_data.get()) != 1 ||
      EVP_PKEY_fromdata(from_data.get(), &raw_key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return false;
  PkeyPtr key(raw_key);

  SigPtr sig(ECDSA_SIG_new());
  // Reads 64 bytes with no length check of its own, so the caller must have checked the
  // signature's size.
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On failure they are still
  // ours to free, and BN_free accepts null.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    fail("ECDSA set-up failed");
  }
  // EVP verifies a DER signature, while ours arrives as plain r then s, so it is re-encoded. A
  // null pointer makes i2d allocate the buffer, which der_owner then frees.
  unsigned char* der = nullptr;
  const int der_length = i2d_ECDSA_SIG(sig.get(), &der);
  if (der_length <= 0) fail("ECDSA set-up failed");
  std::unique_ptr<unsigned char, Deleter<[](unsigned char* p) { OPENSSL_free(p); }>> der_owner(der);

  PkeyCtxPtr verify(EVP_PKEY_CTX_new(key.get(), nullptr));
  if (!verify || EVP_PKEY_verify_init(verify.get()) != 1) fail("ECDSA set-up failed");
  // The result is 1 for a match, 0 for a mismatch and negative for an error, so testing for 1
  // exactly keeps an error from passing as valid.
  return EVP_PKEY_verify(verify.get(), der, static_cast<std::size_t>(der_length), digest.data(),
                         digest.size()) == 1;
}

}  // namespace backend

namespace {

// One cipher context serves both directions and holds the state of the record in progress. A
// record must be finished before the next starts, and one object can't be used by two threads at
// once.
class OpensslGcm final : public GcmKey::Impl {
 public:
  explicit OpensslGcm(ByteView key) : key_(key) {
    ctx_ = EVP_CIPHER_CTX_new();
    if (!ctx_) fail("cipher set-up failed");
  }
  ~OpensslGcm() override { EVP_CIPHER_CTX_free(ctx_); }

  void begin_seal(std::uint64_t counter) override { start(counter, true); }

  void seal_piece(ByteView plaintext, std::uint8_t* out) override { process(plaintext, out); }

  void finish_seal(std::uint8_t* tag) override {
    int final_length = 0;
    // GCM's final step writes no bytes; the tag's room serves as its output.
    if (EVP_EncryptFinal_ex(ctx_, tag, &final_length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size), tag) != 1)
      fail("sealing failed");
  }

  bool open_in_place(std::uint64_t counter, std::span<std::uint8_t> ciphertext, ByteView tag) override {
    start(counter, false);
    // Decrypts before the tag has been checked, so until the final step succeeds these bytes are
    // unverified and must not be used.
    process(ciphertext, ciphertext.data());
    std::uint8_t expected[tag_size];
    // The control call takes a non-const pointer, so the tag is copied. The array holds exactly 16
    // bytes, and GcmKey refuses other tag sizes before calling.
    std::copy(tag.begin(), tag.end(), expected);
    std::uint8_t scratch[tag_size];
    int final_length = 0;
    // OpenSSL compares the tag in constant time.
    if (EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size), expected) != 1 ||
        EVP_DecryptFinal_ex(ctx_, scratch, &final_length) != 1) {
      secure_wipe(ciphertext.data(), ciphertext.size());
      return false;
    }
    return true;
  }

 private:
  // Sealing records 1 and 2 and then opening record 3 loads the key for 1 and again for 3; record
  // 2 passes null for cipher and key, which keeps those in the context, and sets just the nonce.
  // Alternating directions reloads the key every time.
  void start(std::uint64_t counter, bool encrypt) {
    const auto nonce = backend::record_nonce(counter);
    // The key schedule is set once per direction; later records only change the nonce.
    const bool first = !keyed_ || encrypt != encrypting_;
    if (EVP_CipherInit_ex(ctx_, first ? EVP_aes_256_gcm() : nullptr, nullptr, first ? key_.data() : nullptr,
                          nonce.data(), encrypt ? 1 : 0) != 1)
      fail("cipher set-up failed");
    keyed_ = true;
    encrypting_ = encrypt;
  }

  void process(ByteView in, std::uint8_t* out) {
    // EVP lengths are int: feed large inputs in pieces.
    constexpr std::size_t piece = 1u << 30;
    // An input of 2^30 + 5 bytes takes two updates, of 2^30 and 5 bytes. GCM gives out as many
    // bytes as it takes in, so one offset serves both buffers, and in and out may be the same
    // memory.
    for (std::size_t done = 0; done < in.size(); done += piece) {
      const std::size_t n = std::min(piece, in.size() - done);
      int written = 0;
      if (EVP_CipherUpdate(ctx_, out + done, &written, in.data() + done, static_cast<int>(n)) != 1)
        fail("cipher failed");
    }
  }

  EVP_CIPHER_CTX* ctx_ = nullptr;
  // Kept for the object's whole life because a change of direction has to load it again.
  SecretBytes key_;
  bool keyed_ = false;
  bool encrypting_ = false;
};

}  // namespace

std::unique_ptr<GcmKey::Impl> backend::gcm_key(ByteView key) { return std::make_unique<OpensslGcm>(key); }

std::string library_version() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace quillimar::crypto
