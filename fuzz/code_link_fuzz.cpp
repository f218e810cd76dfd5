#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"

using namespace quillimar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto info = codes::parse_code_link(text)) {
    // Whatever parses must survive a round trip through this PC's own builder.
    if (codes::parse_code_link(codes::build_code_link(*info)) != info) std::abort();
  }
  codes::classify_scanned_text(text);
  codes::show_typed_code(text);
  return 0;
}
