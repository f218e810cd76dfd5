#include "core/engine/clock.h"

#include <cstdio>

namespace quillimar::engine {

namespace {

class SystemEngineClock final : public EngineClock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::uint64_t unix_seconds() const override {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
  }
};

}  // namespace

std::string one_decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

EngineClock& system_engine_clock() {
  static SystemEngineClock clock;
  return clock;
}

}  // namespace quillimar::engine
