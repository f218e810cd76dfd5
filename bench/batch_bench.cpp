// Batches moved end to end between two engines on loopback (from SendPaths to the receiver's
// DONE coming back), next to a plain file-to-TCP-to-file copy of the same bytes measured in
// the same run (the link benchmark's baseline).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/crypto/crypto.h"
#include "support/running_engine.h"

namespace {

using namespace quillimar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t copy_chunk = 262'144;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() / ("quillimar-bench-" + crypto::hex(crypto::random_bytes(6)));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

void make_file(const fs::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  Bytes chunk = crypto::random_bytes(1 << 20);
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

std::pair<os::Socket, os::Socket> socket_pair() {
  os::SocketResult listening = os::Socket::listen_ipv4(0);
  if (!listening.ok()) throw std::runtime_error(listening.error);
  os::SocketResult client = os::Socket::connect("127.0.0.1", listening.socket.local_port(), 5s);
  if (!client.ok()) throw std::runtime_error(client.error);
  os::SocketResult server = listening.socket.accept();
  if (!server.ok()) throw std::runtime_error(server.error);
  return {std::move(client.socket), std::move(server.socket)};
}

// Each file read in 262,144-byte pieces into a socket, and on another thread read from the
// socket in 262,144-byte pieces into a new file.
double plain_copy_seconds(const std::vector<fs::path>& files, std::uint64_t file_size, const fs::path& out_dir) {
  auto [client, server] = socket_pair();
  const auto start = std::chrono::steady_clock::now();
  std::thread receiver([&, &server = server] {
    Bytes buffer(copy_chunk);
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::ofstream out(out_dir / ("copy-" + std::to_string(i)), std::ios::binary);
      for (std::uint64_t left = file_size; left > 0;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
        const os::IoResult got = server.receive(std::span(buffer.data(), want));
        if (got.status != os::IoStatus::ok) throw std::runtime_error("baseline receive failed");
        out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(got.bytes));
        left -= got.bytes;
      }
    }
  });
  Bytes buffer(copy_chunk);
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    while (in) {
      in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      if (client.send_all(std::span(buffer.data(), got)).status != os::IoStatus::ok) {
        throw std::runtime_error("baseline send failed");
      }
    }
  }
  receiver.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two engines paired once; each batch goes from the first to the second.
struct Pair {
  Folder& folder;
  testing::RunningEngine sender{"Sending PC", folder.path / "sender-downloads"};
  testing::RunningEngine receiver{"Receiving PC", folder.path / "receiver-downloads"};

  explicit Pair(Folder& f) : folder(f) {
    receiver.platform->set_free_space(std::nullopt);
    receiver.send(engine::command::ShowCode{});
    auto shown = receiver.wait_for_status([](const engine::StatusSnapshot& s) { return s.code_link.has_value(); });
    if (!shown) throw std::runtime_error("no code shown");
    sender.send(engine::command::UseCode{*shown->code_link});
    auto connected = [](const engine::StatusSnapshot& s) { return s.phase == engine::Phase::Connected; };
    if (!sender.wait_for_status(connected) || !receiver.wait_for_status(connected)) {
      throw std::runtime_error("pairing failed");
    }
  }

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
  const double megabytes = static_cast<double>(count) * static_cast<double>(size) / 1e6;
  auto settle = [&] {
    std::error_code ignored;
    fs::remove_all(copies, ignored);
    fs::remove_all(received / "source", ignored);
    fs::create_directories(copies);
    ::sync();
  };
  Pair pair(folder);
  double baseline = 1e300;
  double batch = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      settle();
      baseline = std::min(baseline, plain_copy_seconds(files, size, copies));
      settle();
      batch = std::min(batch, pair.batch_seconds(source));
    }
    state.SetIterationTime(batch);
  }
  state.counters["plain_MBps"] = megabytes / baseline;
  state.counters["batch_MBps"] = megabytes / batch;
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

BENCHMARK(BM_BatchFile64MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFile1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFiles2000x100KB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
