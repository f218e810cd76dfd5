#pragma once
// When the engine next needs the clock: each part gives its earliest deadline, none when
// nothing of it waits on time.
#include <optional>

#include "core/engine/time_text.h"

namespace quillimar::engine {

using Deadline = std::optional<Instant>;

// A timer that acts once more than `limit` has passed since `since` is due one tick later.
inline Instant once_past(Instant since, Duration limit) { return since + limit + Duration(1); }

inline Deadline earliest(Deadline a, Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return *a < *b ? a : b;
}

}  // namespace quillimar::engine
