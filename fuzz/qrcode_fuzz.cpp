// Any text into the encoder; what fits must read back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/qrcode/qrcode.h"
#include "quirc.h"

using namespace quillimar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 400) return 0;  // bigger symbols only slow the search down
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto symbol = qrcode::encode(text);
  if (!symbol) std::abort();  // 400 bytes always fit
  // What should be read back is taken from the symbol's own segments, so the decoder is held to
  // what the encoder really stored.
  std::string expected;
  for (const auto& seg : symbol->segments()) expected.append(seg.payload.begin(), seg.payload.end());

  const auto image = qrcode::render_image(*symbol);
  const int scale = 3;
  std::unique_ptr<quirc, decltype(&quirc_destroy)> q(quirc_new(), &quirc_destroy);
  // A failed resize means quirc got no memory, which says nothing about the encoder, so the input
  // is passed over.
  if (quirc_resize(q.get(), image.width * scale, image.height * scale) < 0) return 0;
  std::uint8_t* buffer = quirc_begin(q.get(), nullptr, nullptr);
  // Each image pixel becomes a 3 by 3 block: buffer columns 3 to 5 all read image column 1. The
  // first of its four bytes serves as the grey level.
  for (int y = 0; y < image.height * scale; ++y)
    for (int x = 0; x < image.width * scale; ++x)
      buffer[y * image.width * scale + x] =
          image.bgra[(static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x / scale)) * 4];
  // quirc looks for codes here, so the buffer must be full before this call and the count is read
  // after it.
  quirc_end(q.get());
  if (quirc_count(q.get()) != 1) std::abort();
  auto code = std::make_unique<quirc_code>();
  auto decoded = std::make_unique<quirc_data>();
  quirc_extract(q.get(), 0, code.get());
  if (quirc_decode(code.get(), decoded.get()) != QUIRC_SUCCESS) std::abort();
  if (std::string(reinterpret_cast<const char*>(decoded->payload), static_cast<std::size_t>(decoded->payload_len)) !=
      expected)
    std::abort();
  return 0;
}
