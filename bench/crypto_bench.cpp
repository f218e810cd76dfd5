// Sealing throughput next to OpenSSL's own AES-256-GCM on the same buffers (the
// "ratio_to_openssl" column; 1.0 means no overhead), and the cost of deriving a network from a
// typed code.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>

#include "core/crypto/crypto.h"
#include "core/qr/typed_code.h"

using namespace quillimar;

namespace {

// Plaintext bytes per record. The tag comes on top, which is why sealed buffers are sized
// record_size + tag_size.
constexpr std::size_t record_size = 262'144;

using Clock = std::chrono::steady_clock;

// OpenSSL sealing one record with the same nonce form, straight on EVP.
class OpenSslSealer {
 public:
  // Sets cipher and key once, so seal() only has to change the nonce. EVP is not told the view's
  // length and reads 32 bytes for AES-256, so the key must hold that many.
  explicit OpenSslSealer(ByteView key) : ctx_(EVP_CIPHER_CTX_new()) {
    EVP_EncryptInit_ex(ctx_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  }
  ~OpenSslSealer() { EVP_CIPHER_CTX_free(ctx_); }

  // Writes the ciphertext, as long as the plaintext, and then a 16-byte tag, so out needs room for
  // both. GCM needs a fresh nonce for each record under one key, so callers count the counter up.
  void seal(std::uint64_t counter, ByteView plaintext, std::uint8_t* out) {
    std::uint8_t nonce[12] = {};
    // The counter goes in big-endian after four zero bytes: 258 (0x0102) puts 1 in nonce[10] and 2
    // in nonce[11].
    for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    int length = 0;
    // Null cipher and key keep what the constructor set; only the nonce is replaced.
    EVP_EncryptInit_ex(ctx_, nullptr, nullptr, nullptr, nonce);
    EVP_EncryptUpdate(ctx_, out, &length, plaintext.data(), static_cast<int>(plaintext.size()));
    // GCM adds no bytes here, but the tag can only be fetched once the encryption is finalised.
    EVP_EncryptFinal_ex(ctx_, out + length, &length);
    EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_GET_TAG, 16, out + plaintext.size());
  }

 private:
  EVP_CIPHER_CTX* ctx_;
};

// Seconds OpenSSL takes for one record, measured once per run.
double openssl_seconds_per_record() {
  // A function-local static, so the first call does the measuring and later calls return the
  // stored number.
  static const double seconds = [] {
    const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
    Bytes out(record_size + crypto::tag_size);
    OpenSslSealer sealer(key);
    // 2000 records of 262,144 bytes come to about 524 MB, over which the time per record is
    // averaged.
    constexpr int records = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < records; ++i) {
      sealer.seal(static_cast<std::uint64_t>(i), plaintext, out.data());
      benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / records;
  }();
  return seconds;
}

// Takes the time of the whole loop and divides it by the iterations. With 50 µs per record for
// OpenSSL and 62.5 µs here, the ratio is 0.8; higher is better.
void report_ratio(benchmark::State& state, Clock::duration elapsed) {
  const double ours = std::chrono::duration<double>(elapsed).count() / static_cast<double>(state.iterations());
  state.counters["ratio_to_openssl"] = openssl_seconds_per_record() / ours;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record_size));
}

void BM_OpenSslGcmBaseline(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  Bytes out(record_size + crypto::tag_size);
  OpenSslSealer sealer(key);
  // Counts on across iterations, so no nonce repeats under this run's key.
  std::uint64_t counter = 0;
  for (auto _ : state) {
    sealer.seal(counter++, plaintext, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record_size));
}
BENCHMARK(BM_OpenSslGcmBaseline);

void BM_SealRecord(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  crypto::GcmKey sealer(key);
  Bytes out;
  out.reserve(record_size + crypto::tag_size);
  std::uint64_t counter = 0;
  // The result is dropped on purpose: this makes sure the baseline has been measured before the
  // clock starts, and report_ratio then reads the stored value.
  openssl_seconds_per_record();
  const auto start = Clock::now();
  for (auto _ : state) {
    // clear() keeps the capacity reserved above, so the loop does not pay for a new allocation per
    // record.
    out.clear();
    sealer.seal(counter++, plaintext, out);
    benchmark::DoNotOptimize(out.data());
  }
  report_ratio(state, Clock::now() - start);
}
BENCHMARK(BM_SealRecord);

void BM_OpenRecord(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  crypto::GcmKey sealer(key), opener(key);
  Bytes sealed, opened;
  // One record is sealed under counter 0 and opened again in each round, so open() must be given
  // that same counter.
  sealer.seal(0, plaintext, sealed);
  opened.reserve(record_size);
  openssl_seconds_per_record();
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!opener.open(0, sealed, opened)) state.SkipWithError("record did not open");
    benchmark::DoNotOptimize(opened.data());
  }
  report_ratio(state, Clock::now() - start);
}
BENCHMARK(BM_OpenRecord);

// As the link's writer seals: a frame header and a piece of file data from their own buffers,
// straight into the record.
void BM_SealRecordFromPieces(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  crypto::GcmKey sealer(key);
  // Sized rather than reserved, because the pieces are written through raw pointers into existing
  // bytes.
  Bytes out(record_size + crypto::tag_size);
  std::uint64_t counter = 0;
  openssl_seconds_per_record();
  const auto start = Clock::now();
  for (auto _ : state) {
    sealer.begin_seal(counter++);
    // The pieces must follow each other without a gap: 13 bytes at offset 0, the other 262,131 at
    // offset 13, and the tag at 262,144, right after the last ciphertext byte.
    sealer.seal_piece(ByteView(plaintext).first(13), out.data());
    sealer.seal_piece(ByteView(plaintext).subspan(13), out.data() + 13);
    sealer.finish_seal(out.data() + record_size);
    benchmark::DoNotOptimize(out.data());
  }
  report_ratio(state, Clock::now() - start);
}
BENCHMARK(BM_SealRecordFromPieces);

// As the link's reader opens: where the record was received. The record is sealed again
// between rounds (outside the clock) since opening it replaced its ciphertext.
void BM_OpenRecordInPlace(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  crypto::GcmKey sealer(key), opener(key);
  Bytes sealed;
  sealer.seal(0, plaintext, sealed);
  // The working copy that gets overwritten; sealed stays untouched as the source for restoring it.
  Bytes record = sealed;
  openssl_seconds_per_record();
  // Summed by hand because PauseTiming only stops the library's clock. This sum leaves the
  // restoring copy out of the ratio as well.
  Clock::duration elapsed{};
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(sealed.begin(), sealed.end(), record.begin());
    state.ResumeTiming();
    const auto start = Clock::now();
    // The record is split into its two parts: the first 262,144 bytes are decrypted where they
    // lie, and the last tag_size bytes are the tag to check.
    if (!opener.open_in_place(0, std::span(record).first(record_size), ByteView(record).last(crypto::tag_size)))
      state.SkipWithError("record did not open");
    elapsed += Clock::now() - start;
    benchmark::DoNotOptimize(record.data());
  }
  report_ratio(state, elapsed);
}
BENCHMARK(BM_OpenRecordInPlace);

void BM_TypedCodeDerivation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qr::derive_network("ACDE3469"));
}
BENCHMARK(BM_TypedCodeDerivation)->Unit(benchmark::kMillisecond);

}  // namespace
