#pragma once
#include <cstdint>
#include <deque>
#include <utility>

#include "core/engine/deadline.h"

namespace quillimar::engine {

// Progress samples of one batch, for the speed shown.
class SpeedSamples {
 public:
  void add(Instant at, std::uint64_t bytes);
  double mb_per_second(Instant now) const;
  // A speed shown drops to nothing once the newest sample is too old.
  Deadline changes_at(Instant now) const;

 private:
  std::deque<std::pair<Instant, std::uint64_t>> samples_;
};

}  // namespace quillimar::engine
