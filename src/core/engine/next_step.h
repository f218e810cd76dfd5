#pragma once
// What a part asks of the engine once it has handled something. Only the engine knows whether
// anything else stands in the way of an offer (a guest leaving, a batch coming in, a switch).
namespace quillimar::engine {

enum class [[nodiscard]] NextStep { none, offer_next_batch };

}  // namespace quillimar::engine
