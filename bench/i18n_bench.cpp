// Catalogue lookups with placeholder filling next to building the same text
// by hand. Compare each "time" column with BM_ConcatBaseline.
#include <benchmark/benchmark.h>

#include <string>

#include "core/i18n/i18n.h"

using namespace quillimar;

namespace {

const std::string name = "Ana's Pixel";
const std::string pct = "42";

void BM_ConcatBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = "Sending to " + name + ", " + pct + "%";
    benchmark::DoNotOptimize(text);
  }
}

void BM_LookupAndFill(benchmark::State& state) {
  i18n::choose_language("en");
  for (auto _ : state) {
    std::string text = i18n::filled_text_for("win_status_sending", {{"name", name}, {"pct", pct}});
    benchmark::DoNotOptimize(text);
  }
}

// A translation that lacks the key falls back to English: two map lookups.
void BM_LookupAndFillTranslated(benchmark::State& state) {
  i18n::choose_language("ru");
  for (auto _ : state) {
    std::string text = i18n::filled_text_for("win_status_sending", {{"name", name}, {"pct", pct}});
    benchmark::DoNotOptimize(text);
  }
  i18n::choose_language("en");
}

void BM_PluralLookup(benchmark::State& state) {
  std::uint64_t n = 0;
  for (auto _ : state) {
    std::string text = i18n::plural_text_for("core_sent_title_files", ++n % 50, {{"name", name}});
    benchmark::DoNotOptimize(text);
  }
}

void BM_FormatSize(benchmark::State& state) {
  std::uint64_t bytes = 1'234'567'890;
  for (auto _ : state) {
    std::string text = i18n::format_size(bytes += 997);
    benchmark::DoNotOptimize(text);
  }
}

}  // namespace

BENCHMARK(BM_ConcatBaseline);
BENCHMARK(BM_LookupAndFill);
BENCHMARK(BM_LookupAndFillTranslated);
BENCHMARK(BM_PluralLookup);
BENCHMARK(BM_FormatSize);
BENCHMARK(BM_LookupAndFill)->Threads(2);
