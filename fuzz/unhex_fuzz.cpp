/*
 * Feeds any bytes to the hex decoder, which must take exactly two digits per byte and survive a
 * round trip, and to the public key reader.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/crypto/crypto.h"

using namespace quillimar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = crypto::unhex(text)) {
    if (bytes->size() * 2 != size) std::abort();
    if (crypto::unhex(crypto::hex(*bytes)) != bytes) std::abort();
  }
  crypto::p256_point_from_public_key({data, size});
  return 0;
}
