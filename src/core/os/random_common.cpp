/*
 * Prints the status to stderr and flushes it before abort, which need not flush streams itself.
 */
#include <cstdio>
#include <cstdlib>

#include "core/os/random.h"

namespace quillimar::os {

void random_source_failed(std::int64_t status) {
  std::fprintf(stderr, "the system's random number source failed (status %lld)\n",
               static_cast<long long>(status));
  std::fflush(stderr);
  std::abort();
}

}  // namespace quillimar::os
