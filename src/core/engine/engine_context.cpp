/*
 * Fills the phone's current name into catalogue texts, so that the parts of the engine needn't
 * look it up themselves.
 */
#include "core/engine/engine_context.h"

#include <vector>

#include "core/engine/named_text.h"
#include "core/i18n/i18n.h"

namespace quillimar::engine {

std::string EngineContext::with_name(std::string_view key, Pairs pairs) const {
  return text_with_name(key, peer_name_or_default(), pairs);
}

std::string EngineContext::plural_with_name(std::string_view key, std::uint64_t n, Pairs pairs) const {
  std::vector<i18n::Placeholder> all;
  const std::string name = peer_name_or_default();
  const std::string count = std::to_string(n);
  // The name and the count go in ahead of the caller's own pairs; the same number also picks the
  // plural form.
  all.emplace_back("name", name);
  all.emplace_back("n", count);
  for (const auto& [k, v] : pairs) all.emplace_back(k, v);
  return i18n::plural_text_for(key, n, std::span<const i18n::Placeholder>(all));
}

}  // namespace quillimar::engine
