#pragma once
#include <cstdint>
#include <span>

namespace quillimar::os {

// Fills the buffer from the operating system's cryptographic random source.
// Nothing else is ever used: when the source fails the program stops.
void system_random(std::span<std::uint8_t> out);

// Stops the program with "the system's random number source failed" and the status.
[[noreturn]] void random_source_failed(std::int64_t status);

}  // namespace quillimar::os
