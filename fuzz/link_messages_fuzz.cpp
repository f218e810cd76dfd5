// Message texts as they arrive from the peer: fields, numbers, UTF-8 and names.
#include <string_view>

#include "core/link/message.h"
#include "core/link/pairing.h"
#include "core/text/utf8.h"

using namespace quillimar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  // Raw input may be broken UTF-8, so it is repaired first and everything below works on valid
  // text.
  const std::string text = text::replace_invalid_utf8(raw);
  if (!text::is_valid_utf8(text)) __builtin_trap();
  const link::MessageParts parts = link::split_message(text);
  // Even an empty text has to give one head field.
  if (parts.head.empty()) __builtin_trap();
  for (const auto field : parts.head) {
    (void)link::read_unsigned(field);
    (void)link::read_signed(field);
  }
  if (const auto message = link::read_message(text)) {
    // The index runs one past the last field, so asking for a missing field is tried too.
    for (std::size_t i = 0; i < message->fields.size() + 1; ++i) {
      (void)message->unsigned_field(i);
      (void)message->signed_field(i);
    }
  }
  const std::string name = link::clean_peer_name(parts.head.size() > 1 ? parts.head[1] : text, "x");
  if (!text::is_valid_utf8(name)) __builtin_trap();
  std::size_t total = 0;
  // The sizes of the pieces must add up to the whole text, so a cut that drops or repeats bytes is
  // caught.
  for (const auto piece : link::cut_text(text, 7)) total += piece.size();
  if (total != text.size()) __builtin_trap();
  return 0;
}
