// Reading a code from a camera-sized frame and drawing one. The camera searches one
// frame in three, 45 ms apart, so a read must stay well under 45 ms on one core.
// BM_CopyFrameBaseline copies the same frame once: compare each time with it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/qrcode/qrcode.h"
#include "core/scan/reader.h"

using namespace quillimar;

namespace {

const std::string link =
    "https://quillimar.example/qr#v=1&s=DIRECT-XY-Quillimar&p=0123456789abcdef&port=47575"
    "&k=00112233445566778899aabbccddeeff&n=K%C3%BCchen-PC%20im%20zweiten%20Stock&pc=1";

// A 1280 x 720 grey-ish frame with the code in the middle at `module_pixels` per module.
scan::Frame frame_with_code(int module_pixels) {
  scan::Frame frame;
  frame.width = 1280;
  frame.height = 720;
  frame.bgra.assign(1280u * 720 * 4, 0);
  for (std::size_t i = 0; i < frame.bgra.size(); i += 4) {
    const auto x = (i / 4) % 1280;
    frame.bgra[i] = frame.bgra[i + 1] = frame.bgra[i + 2] = static_cast<std::uint8_t>(90 + x / 16);
    frame.bgra[i + 3] = 255;
  }
  if (module_pixels == 0) return frame;
  const auto image = qrcode::render_image(*qrcode::encode(link));
  const int side = image.width * module_pixels;
  const int left = (1280 - side) / 2, top = (720 - side) / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      std::memcpy(&frame.bgra[(static_cast<std::size_t>(top + y) * 1280 + static_cast<std::size_t>(left + x)) * 4],
                  &image.bgra[(static_cast<std::size_t>(y / module_pixels) * static_cast<std::size_t>(image.width) +
                               static_cast<std::size_t>(x / module_pixels)) * 4], 4);
  return frame;
}

void BM_CopyFrameBaseline(benchmark::State& state) {
  const auto frame = frame_with_code(8);
  for (auto _ : state) {
    auto copy = frame.bgra;
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_ReadCodeFrom1280x720(benchmark::State& state) {
  const auto frame = frame_with_code(static_cast<int>(state.range(0)));
  if (scan::read_code_from_frame(frame) != link) state.SkipWithError("code not found");
  for (auto _ : state) benchmark::DoNotOptimize(scan::read_code_from_frame(frame));
}

// No code: every target width is searched, the longest a camera frame can take.
void BM_SearchEmpty1280x720(benchmark::State& state) {
  const auto frame = frame_with_code(0);
  for (auto _ : state) benchmark::DoNotOptimize(scan::read_code_from_frame(frame));
}

void BM_Preview1280x720(benchmark::State& state) {
  const auto frame = frame_with_code(8);
  for (auto _ : state) benchmark::DoNotOptimize(scan::make_preview(frame));
}

void BM_DrawCodeLink(benchmark::State& state) {
  for (auto _ : state) {
    auto image = qrcode::render_image(*qrcode::encode(link));
    benchmark::DoNotOptimize(image.bgra.data());
  }
}

}  // namespace

BENCHMARK(BM_CopyFrameBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadCodeFrom1280x720)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEmpty1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview1280x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCodeLink)->Unit(benchmark::kMicrosecond);
