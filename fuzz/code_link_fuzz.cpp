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
  if (auto info = qr::parse_code_link(text)) {
    // Whatever parses must survive a round trip through this PC's own builder.
    if (qr::parse_code_link(qr::build_code_link(*info)) != info) std::abort();
  }
  qr::classify_scanned_text(text);
  qr::show_typed_code(text);
  return 0;
}
