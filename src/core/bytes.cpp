/*
 * Zeroes memory through a volatile pointer, which makes every store count.
 */
#include "core/bytes.h"

namespace quillimar {

void secure_wipe(void* data, std::size_t size) {
  volatile auto* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace quillimar
