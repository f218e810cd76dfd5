/*
 * Provides the scratch folder, the test files and the plain copy that the file benchmarks compare
 * themselves with. The copy runs over a loopback socket pair: the calling thread reads the files
 * and sends them, while a second thread receives and writes them out. The stream carries no names
 * or lengths, so both ends rely on the same file order and one common file size.
 */
#include "file_copy_baseline.h"

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/bytes.h"
#include "core/crypto/crypto.h"

namespace quillimar::bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t copy_chunk = 262'144;

}  // namespace

// Linux gives ru_maxrss in KiB, so 204,800 becomes 200. It is the highest value since the process
// started, not the current use.
double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Six random bytes give twelve hex digits, which keeps runs at the same time out of each other's
// folders.
Folder::Folder() {
  path = fs::temp_directory_path() / ("quillimar-bench-" + crypto::hex(crypto::random_bytes(6)));
  fs::create_directories(path);
}

// The error_code overload is used because an exception leaving a destructor would end the program.
Folder::~Folder() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Repeats one random 1 MiB chunk and cuts the last write to fit: 100,000 bytes take a single short
// write. Size 0 leaves an empty file.
void make_file(const fs::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  Bytes chunk = crypto::random_bytes(1 << 20);
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

// Port 0 lets the system pick a free port, which is read back for connecting. Connecting before
// accept() works on one thread because the listening socket queues the connection. The connecting
// end is returned first.
std::pair<os::Socket, os::Socket> socket_pair() {
  os::SocketResult listening = os::Socket::listen_ipv4(0);
  if (!listening.ok()) throw std::runtime_error(listening.error);
  os::SocketResult client = os::Socket::connect("127.0.0.1", listening.socket.local_port(), 5s);
  if (!client.ok()) throw std::runtime_error(client.error);
  os::SocketResult server = listening.socket.accept();
  if (!server.ok()) throw std::runtime_error(server.error);
  return {std::move(client.socket), std::move(server.socket)};
}

double plain_copy_seconds(const std::vector<fs::path>& files, std::uint64_t file_size, const fs::path& out_dir) {
  auto [client, server] = socket_pair();
  const auto start = std::chrono::steady_clock::now();
  // server is a structured binding, so it is captured by name through an initialiser rather than
  // by the default capture.
  std::thread receiver([&, &server = server] {
    Bytes buffer(copy_chunk);
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::ofstream out(out_dir / ("copy-" + std::to_string(i)), std::ios::binary);
      for (std::uint64_t left = file_size; left > 0;) {
        // Never asks for more than the current file still lacks, so a read cannot run into the
        // next file's bytes.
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
      // The last read may be short and end the stream, yet its bytes still have to be sent. After
      // an exact multiple of the buffer size, one more read gives 0 and stops the loop.
      const auto got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      if (client.send_all(std::span(buffer.data(), got)).status != os::IoStatus::ok) {
        throw std::runtime_error("baseline send failed");
      }
    }
  }
  // The clock stops only after the receiver has written and closed its last file, not when the
  // last byte was sent.
  receiver.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quillimar::bench
