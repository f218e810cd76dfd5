// Files moved file-to-file over a sealed link on loopback, next to a plain file-to-TCP-to-file
// copy of the same bytes measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/crypto/crypto.h"
#include "core/engine/channel.h"
#include "core/link/link.h"
#include "file_copy_baseline.h"

namespace {

using namespace quillimar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace quillimar::bench;

struct LinkEnd {
  std::shared_ptr<link::Link> link;
  std::optional<engine::Receiver<link::LinkMessage>> reports;

  LinkEnd(os::Socket socket, std::uint32_t number, const fs::path& incoming) {
    auto [sender, receiver] = engine::make_channel<link::LinkMessage>();
    reports.emplace(std::move(receiver));
    link::StartResult started = link::start_link(
        std::move(socket), number, incoming, [tx = sender](link::LinkMessage m) { tx.send(std::move(m)); });
    if (!started.link) throw std::runtime_error(started.error);
    link = std::move(started.link);
  }
  ~LinkEnd() {
    link->close_link("done");
    link->wait_until_stopped(30s);
  }
  template <typename T>
  T wait_for() {
    for (;;) {
      auto got = reports->receive_for(60s);
      if (!got) throw std::runtime_error("link went quiet");
      if (std::holds_alternative<link::Closed>(got->report)) {
        throw std::runtime_error("link closed: " + std::get<link::Closed>(got->report).reason);
      }
      if (auto* report = std::get_if<T>(&got->report)) return *report;
    }
  }
};

double sealed_link_seconds(const std::vector<fs::path>& files, std::uint64_t file_size, const fs::path& out_dir) {
  auto [client, server] = socket_pair();
  LinkEnd sender(std::move(client), 1, out_dir);
  LinkEnd receiver(std::move(server), 2, out_dir);
  const Bytes one = crypto::random_bytes(32);
  const Bytes two = crypto::random_bytes(32);
  sender.link->start_sealing(SecretBytes(one), SecretBytes(two));
  receiver.link->start_sealing(SecretBytes(two), SecretBytes(one));
  sender.link->send_message("ready");
  receiver.link->send_message("ready");
  if (!sender.wait_for<link::MessageIn>().sealed || !receiver.wait_for<link::MessageIn>().sealed) {
    throw std::runtime_error("not sealed");
  }
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < files.size(); ++i) {
    sender.link->send_file(static_cast<link::FileId>(i + 1), files[i], file_size, 0);
  }
  // The copies stay until the clock stops, as the baseline's do.
  for (std::size_t done = 0; done < files.size();) {
    const link::FileIn in = receiver.wait_for<link::FileIn>();
    if (in.kind == link::FileKind::Done) {
      ++done;
    } else if (in.kind != link::FileKind::Progress) {
      throw std::runtime_error("a file did not arrive");
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, std::size_t count, std::uint64_t size) {
  Folder folder;
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back(folder.path / ("source-" + std::to_string(i)));
    make_file(files.back(), size);
  }
  const fs::path out_dir = folder.path / "out";
  fs::create_directories(out_dir);
  const double megabytes = static_cast<double>(count) * static_cast<double>(size) / 1e6;
  // Each side starts with nothing left to write back from the one before, and the best of
  // four alternating rounds counts, so neither pays for the other's page cache nor for a
  // round in which the machine was busy elsewhere.
  auto settle = [&] {
    for (const auto& entry : fs::directory_iterator(out_dir)) fs::remove(entry.path());
    ::sync();
  };
  double baseline = 1e300;
  double sealed = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < alternating_rounds; ++round) {
      settle();
      baseline = std::min(baseline, plain_copy_seconds(files, size, out_dir));
      settle();
      sealed = std::min(sealed, sealed_link_seconds(files, size, out_dir));
    }
    state.SetIterationTime(sealed);
  }
  state.counters["plain_MBps"] = megabytes / baseline;
  state.counters["link_MBps"] = megabytes / sealed;
  state.counters["ratio"] = baseline / sealed;
  state.counters["peak_rss_MB"] = peak_rss_mb();
  std::printf("%zu x %llu bytes: plain copy %.0f MB/s, sealed link %.0f MB/s, ratio %.2f, peak memory %.0f MB\n",
              count, static_cast<unsigned long long>(size), megabytes / baseline, megabytes / sealed,
              baseline / sealed, peak_rss_mb());
}

// Peak memory is read after each run: it should not climb from the small file to the large one.
void BM_LinkFile64MiB(benchmark::State& state) { run(state, 1, std::uint64_t{64} << 20); }
void BM_LinkFile1GiB(benchmark::State& state) { run(state, 1, std::uint64_t{1} << 30); }
void BM_LinkFiles2000x100KB(benchmark::State& state) { run(state, 2000, 100'000); }

BENCHMARK(BM_LinkFile64MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkFile1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkFiles2000x100KB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
