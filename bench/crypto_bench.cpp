// Sealing throughput next to OpenSSL's own AES-256-GCM on the same buffers, and the cost of
// deriving a network from a typed code. Compare the "bytes_per_second" columns.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "core/crypto/crypto.h"
#include "core/qr/typed_code.h"

using namespace quillimar;

namespace {

constexpr std::size_t record_size = 262'144;

void BM_OpenSslGcmBaseline(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  Bytes out(record_size + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  std::uint64_t counter = 0;
  for (auto _ : state) {
    std::uint8_t nonce[12] = {};
    for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    ++counter;
    int length = 0;
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce);
    EVP_EncryptUpdate(ctx, out.data(), &length, plaintext.data(), static_cast<int>(plaintext.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + length, &length);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + record_size);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record_size));
}
BENCHMARK(BM_OpenSslGcmBaseline);

void BM_SealRecord(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  crypto::GcmKey sealer(key);
  Bytes out;
  out.reserve(record_size + crypto::tag_size);
  std::uint64_t counter = 0;
  for (auto _ : state) {
    out.clear();
    sealer.seal(counter++, plaintext, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record_size));
}
BENCHMARK(BM_SealRecord);

void BM_OpenRecord(benchmark::State& state) {
  const Bytes key = crypto::random_bytes(32), plaintext = crypto::random_bytes(record_size);
  crypto::GcmKey sealer(key), opener(key);
  Bytes sealed, opened;
  sealer.seal(0, plaintext, sealed);
  opened.reserve(record_size);
  for (auto _ : state) {
    if (!opener.open(0, sealed, opened)) state.SkipWithError("record did not open");
    benchmark::DoNotOptimize(opened.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record_size));
}
BENCHMARK(BM_OpenRecord);

void BM_TypedCodeDerivation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(codes::derive_network("ACDE3469"));
}
BENCHMARK(BM_TypedCodeDerivation)->Unit(benchmark::kMillisecond);

}  // namespace
