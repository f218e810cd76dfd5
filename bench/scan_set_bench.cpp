// Reading generated webcam pictures of a phone's code (tests/support/camera_pictures).
// BM_ReadPicture: a picture file's read, every try at once; the counters are read rates.
// BM_CameraSearch: each picture shown to the camera as successive frames, searched as the
// camera searches them; the counters give the read rate within a few searched frames and
// the time of one frame's search in milliseconds (median, p95, worst).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "core/scan/reader.h"
#include "support/camera_pictures.h"

using namespace quillimar;

namespace {

// About 400 pictures, as many as a new user's trial.
constexpr int pictures_per_level = 8;

// Searched frames a picture may take: one every 135 ms, so about a second.
constexpr int searched_frames = 8;

struct Shown {
  testing::CameraShot shot;
  scan::Frame frame;
};

const std::vector<Shown>& pictures() {
  static const std::vector<Shown> all = [] {
    std::vector<Shown> made;
    for (auto& shot : testing::camera_set(pictures_per_level)) made.push_back({shot, testing::picture_of(shot)});
    return made;
  }();
  return all;
}

struct Tally {
  std::map<std::string, std::pair<int, int>> by_trouble;  // read, shown
  int read = 0;

  void count(const testing::CameraShot& shot, bool got) {
    auto& entry = by_trouble[std::string(testing::trouble_name(shot.trouble))];
    entry.first += got;
    ++entry.second;
    read += got;
  }
  void report(benchmark::State& state, std::size_t shown) const {
    state.counters["rate_all"] = static_cast<double>(read) / static_cast<double>(shown);
    for (const auto& [name, entry] : by_trouble)
      state.counters["rate_" + name] = static_cast<double>(entry.first) / entry.second;
  }
};

void BM_ReadPicture(benchmark::State& state) {
  const auto& set = pictures();
  for (auto _ : state) {
    Tally tally;
    for (const auto& p : set) tally.count(p.shot, scan::read_code_from_frame(p.frame) == p.shot.text);
    tally.report(state, set.size());
  }
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

void BM_CameraSearch(benchmark::State& state) {
  const auto& set = pictures();
  for (auto _ : state) {
    Tally tally;
    std::vector<double> milliseconds;
    for (const auto& p : set) {
      scan::CameraSearch search;
      bool got = false;
      for (int frame = 0; frame < searched_frames && !got; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const auto text = search.next(p.frame);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        got = text == p.shot.text;
      }
      tally.count(p.shot, got);
    }
    tally.report(state, set.size());
    state.counters["frame_ms_median"] = percentile(milliseconds, 0.5);
    state.counters["frame_ms_p95"] = percentile(milliseconds, 0.95);
    state.counters["frame_ms_worst"] = percentile(milliseconds, 1.0);
  }
}

}  // namespace

BENCHMARK(BM_ReadPicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CameraSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
