#pragma once
// Time written as the engine's log lines write it; the engine reads time through the core's clock.
#include <string>

#include "core/clock.h"

namespace quillimar::engine {

using quillimar::Duration;
using quillimar::Instant;

// Seconds as a floating-point number, for log lines and speeds.
inline double seconds_between(Instant from, Instant to) {
  return std::chrono::duration<double>(to - from).count();
}

// "12.3": seconds and speeds as log lines write them.
std::string one_decimal(double value);

}  // namespace quillimar::engine
