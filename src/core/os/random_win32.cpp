/*
 * Fills the buffer in pieces that fit a ULONG, asking BCryptGenRandom first and SystemFunction036
 * when that fails.
 */
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "core/os/random.h"

// RtlGenRandom, exported by advapi32 under this name.
extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG length);

namespace quillimar::os {

void system_random(std::span<std::uint8_t> out) {
  constexpr std::size_t max_piece = 0xFFFFFFFFu;
  std::size_t done = 0;
  while (done < out.size()) {
    const auto piece = static_cast<ULONG>(std::min(out.size() - done, max_piece));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out.data() + done, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Values from 0xC0000000 up have NTSTATUS error severity. If the second source fails too, this
    // first status is the one reported.
    if (static_cast<ULONG>(status) >= 0xC0000000u) {
      if (!SystemFunction036(out.data() + done, piece)) random_source_failed(static_cast<ULONG>(status));
    }
    done += piece;
  }
}

}  // namespace quillimar::os
