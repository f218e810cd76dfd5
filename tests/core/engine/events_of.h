#pragma once
// The events of one kind among those an engine or its parts emitted, in order.
#include <variant>
#include <vector>

#include "core/engine/types.h"

namespace quillimar::engine {

template <typename T>
std::vector<T> events_of(const std::vector<EngineEvent>& events) {
  std::vector<T> out;
  for (const auto& e : events)
    if (auto* t = std::get_if<T>(&e)) out.push_back(*t);
  return out;
}

}  // namespace quillimar::engine
