// From UseCode to Connected on both sides, two engines over loopback: with a code link and with
// a typed code. Using a typed code costs one derivation more; "ratio_to_derivation" is the mean
// pairing time over one derivation measured in the same run (well below 1 for a link, a little
// above 1 for a typed code).
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/qr/typed_code.h"
#include "support/running_engine.h"
#include "support/temp_dir.h"

using namespace quillimar;
using SteadyClock = std::chrono::steady_clock;

namespace {

double seconds_per_derivation() {
  static const double seconds = [] {
    constexpr int rounds = 5;
    const auto start = SteadyClock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(qr::derive_network("ACDE3469"));
    return std::chrono::duration<double>(SteadyClock::now() - start).count() / rounds;
  }();
  return seconds;
}

// Seconds from UseCode until both engines are connected; nothing when pairing failed.
std::optional<double> pair_once(testing::RunningEngine& shower, testing::RunningEngine& user, bool typed) {
  using engine::Phase;
  using engine::StatusSnapshot;
  shower.clear();
  user.clear();
  shower.send(engine::command::ShowCode{});
  const auto shown = shower.wait_for_status(
      [](const StatusSnapshot& s) { return s.code_link.has_value() && !s.status_line.empty(); });
  if (!shown || (typed && !shown->typed_code)) return std::nullopt;
  const std::string code = typed ? *shown->typed_code : *shown->code_link;

  auto connected = [](const StatusSnapshot& s) { return s.phase == Phase::Connected; };
  const auto start = SteadyClock::now();
  user.send(engine::command::UseCode{code});
  const bool paired = user.wait_for_status(connected) && shower.wait_for_status(connected);
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();

  user.send(engine::command::Disconnect{});
  auto idle = [](const StatusSnapshot& s) { return s.phase == Phase::Idle; };
  shower.wait_for_status(idle);
  if (!paired) return std::nullopt;
  return seconds;
}

void BM_Pairing(benchmark::State& state, bool typed) {
  testing::TempDir folder;
  testing::RunningEngine shower("Showing PC", folder.path() / "a");
  testing::RunningEngine user("Using PC", folder.path() / "b");
  double total = 0;
  for (auto _ : state) {
    const auto seconds = pair_once(shower, user, typed);
    if (!seconds) {
      state.SkipWithError(typed ? "no typed code could be shown or used" : "pairing failed");
      return;
    }
    state.SetIterationTime(*seconds);
    total += *seconds;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["derivation_ms"] = seconds_per_derivation() * 1000;
  state.counters["ratio_to_derivation"] = mean / seconds_per_derivation();
}

BENCHMARK_CAPTURE(BM_Pairing, link, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Pairing, typed_code, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
