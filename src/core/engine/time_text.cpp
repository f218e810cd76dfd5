#include "core/engine/time_text.h"

#include <cstdio>

namespace quillimar::engine {

std::string one_decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace quillimar::engine
