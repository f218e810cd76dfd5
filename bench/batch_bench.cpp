// Batches moved end to end between two engines on loopback (from SendPaths to the receiver's
// DONE coming back), next to a plain file-to-TCP-to-file copy of the same bytes measured in
// the same run (the link benchmark's baseline).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/crypto/crypto.h"
#include "file_copy_baseline.h"
#include "support/running_engine.h"

namespace {

using namespace quillimar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace quillimar::bench;

// Two engines paired once; each batch goes from the first to the second.
struct Pair {
  // Declared before the engines because their folders are built from folder.path during member
  // initialisation. The Folder must outlive the Pair.
  Folder& folder;
  testing::RunningEngine sender{"Sending PC", folder.path / "sender-downloads"};
  testing::RunningEngine receiver{"Receiving PC", folder.path / "receiver-downloads"};

  explicit Pair(Folder& f) : folder(f) {
    receiver.platform->set_free_space(std::nullopt);
    receiver.send(engine::command::ShowCode{});
    auto shown = receiver.wait_for_status([](const engine::StatusSnapshot& s) { return s.code_link.has_value(); });
    if (!shown) throw std::runtime_error("no code shown");
    // The wait above only accepts a snapshot with code_link set, so there is a value to
    // dereference here.
    sender.send(engine::command::UseCode{*shown->code_link});
    auto connected = [](const engine::StatusSnapshot& s) { return s.phase == engine::Phase::Connected; };
    // Each engine reports its own phase, so both must be seen Connected before a batch is timed.
    if (!sender.wait_for_status(connected) || !receiver.wait_for_status(connected)) {
      throw std::runtime_error("pairing failed");
    }
  }

  // Times one batch as the sender sees it, from just before SendPaths to its own notice whose
  // title begins with "Sent ". Clearing stays outside the clock. If no such notice comes within
  // 600 seconds it throws instead of giving a time.
  double batch_seconds(const fs::path& what) {
    sender.clear();
    const auto start = std::chrono::steady_clock::now();
    sender.send(engine::command::SendPaths{{what}});
    auto done = sender.wait_for_event<engine::event::Notify>(
        [](const engine::event::Notify& n) { return n.title.starts_with("Sent "); }, std::chrono::seconds(600));
    if (!done) throw std::runtime_error("the batch did not finish");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

void run(benchmark::State& state, std::size_t count, std::uint64_t size) {
  Folder folder;
  const fs::path source = folder.path / "source";
  fs::create_directories(source);
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back(source / ("file-" + std::to_string(i)));
    make_file(files.back(), size);
  }
  const fs::path copies = folder.path / "copies";
  const fs::path received = folder.path / "receiver-downloads";
  fs::create_directories(copies);
  // Decimal megabytes, not MiB: 2000 files of 100,000 bytes make 200, and one 64 MiB file makes
  // about 67.1.
  const double megabytes = static_cast<double>(count) * static_cast<double>(size) / 1e6;
  // Gives both sides the same start: no copies, no received batch, and pending writes pushed out
  // by sync(). The copies folder is made again because plain_copy_seconds opens files in it
  // without creating it.
  auto settle = [&] {
    std::error_code ignored;
    fs::remove_all(copies, ignored);
    fs::remove_all(received / "source", ignored);
    fs::create_directories(copies);
    ::sync();
  };
  // Built after folder, so it is destroyed first and the engines shut down before their folders
  // are deleted.
  Pair pair(folder);
  // Larger than any real time, so the first round's min() replaces it.
  double baseline = 1e300;
  double batch = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < alternating_rounds; ++round) {
      settle();
      baseline = std::min(baseline, plain_copy_seconds(files, size, copies));
      settle();
      batch = std::min(batch, pair.batch_seconds(source));
    }
    // The best round stands for the whole iteration, which keeps the baseline and the settling out
    // of the reported time.
    state.SetIterationTime(batch);
  }
  state.counters["plain_MBps"] = megabytes / baseline;
  state.counters["batch_MBps"] = megabytes / batch;
  // Seconds over seconds, so above 1 means the batch was faster: 0.5 s for the copy and 1 s for
  // the batch give 0.5.
  state.counters["ratio"] = baseline / batch;
  state.counters["files_per_s"] = static_cast<double>(count) / batch;
  state.counters["peak_rss_MB"] = peak_rss_mb();
  std::printf("%zu x %llu bytes: plain copy %.0f MB/s, batch %.0f MB/s (%.0f files/s), ratio %.2f, peak memory %.0f MB\n",
              count, static_cast<unsigned long long>(size), megabytes / baseline, megabytes / batch,
              static_cast<double>(count) / batch, baseline / batch, peak_rss_mb());
}

// Peak memory is read after each run: it should not climb with the file size.
void BM_BatchFile64MiB(benchmark::State& state) { run(state, 1, std::uint64_t{64} << 20); }
void BM_BatchFile1GiB(benchmark::State& state) { run(state, 1, std::uint64_t{1} << 30); }
void BM_BatchFiles2000x100KB(benchmark::State& state) { run(state, 2000, 100'000); }

// The order matters for peak_rss_MB: it is a high-water mark of the whole process and never falls,
// so the small file has to run before the large one for a climb to show.
BENCHMARK(BM_BatchFile64MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFile1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFiles2000x100KB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
