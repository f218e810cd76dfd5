#pragma once
// The engine's sense of time: a monotonic instant for its timers and Unix seconds for the
// settings values it keeps. Tests step a manual one.
#include <chrono>
#include <cstdint>
#include <string>

namespace quillimar::engine {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class EngineClock {
 public:
  virtual ~EngineClock() = default;
  virtual Instant now() const = 0;
  virtual std::uint64_t unix_seconds() const = 0;
};

// The process's real clocks.
EngineClock& system_engine_clock();

// Seconds as a floating-point number, for log lines and speeds.
inline double seconds_between(Instant from, Instant to) {
  return std::chrono::duration<double>(to - from).count();
}

// "12.3": seconds and speeds as log lines write them.
std::string one_decimal(double value);

}  // namespace quillimar::engine
