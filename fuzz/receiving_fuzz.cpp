// The receiving side of a batch as a hostile phone drives it: offers, FILE, TEXT, DIR, SKIP,
// CANCEL, file reports and time passing, in any order. Nothing may crash, hang, or be written
// outside the download folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/engine/engine.h"
#include "core/link/message.h"
#include "support/fake_link.h"
#include "support/fake_platform.h"
#include "support/manual_clock.h"

namespace {

using namespace quillimar;
namespace fs = std::filesystem;

constexpr std::uint32_t link_number = 7;

fs::path fuzz_root() {
  static const fs::path root = fs::temp_directory_path() / ("quillimar-receiving-fuzz-" + std::to_string(getpid()));
  return root;
}

class Session {
 public:
  Session() {
    fs::create_directories(downloads_);
    auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
    engine::StartRecord record{sender, std::move(receiver), "PC", downloads_, 0, 0, false,
                               std::make_shared<testing::FakePlatform>(), nullptr, nullptr};
    engine::EngineParts parts;
    parts.clock = &clock_;
    parts.workers = std::make_unique<testing::RecordingWorkers>(std::make_shared<testing::WorkerRequests>());
    engine_ = std::make_unique<engine::Engine>(std::move(record), std::move(parts));
    engine_->begin();
    engine_->attach_checked_link(phone_, link_number, "Phone");
  }

  void message(std::string text) { post(link::MessageIn{std::move(text), true}); }

  // A report for one of a few file ids, so reports meet the FILE records that name them.
  void file_report(std::uint8_t op, std::uint8_t which, std::uint64_t bytes) {
    const link::FileId id = which % 8 + 1;
    fs::path part;
    if (op == 1) {
      part = downloads_ / engine::incoming_folder_name / link::part_file_name(link_number, id);
      fs::create_directories(part.parent_path());
      std::ofstream(part, std::ios::binary) << std::string(bytes % 64, 'x');
    }
    const auto kind = static_cast<link::FileKind>(op % 4);
    post(link::FileIn{id, bytes, bytes, kind, part});
  }

  // A FILE for one of the same few ids, at an index near 0 or past 32 bits, under a prefix as
  // many levels deep as the payload asks, named so that files and folders take each other's names.
  void file_header(std::string_view payload) {
    const std::uint8_t a = payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]);
    const std::uint8_t b = payload.size() < 2 ? 0 : static_cast<std::uint8_t>(payload[1]);
    const std::uint64_t index = (a & 0x80) != 0 ? (std::uint64_t{1} << 32) + (a & 3) : a & 3;
    std::string prefix;
    for (int level = 0; level < b % 4; ++level) prefix += "Camera/";
    if ((b & 0x80) != 0) prefix = "x/" + std::string(300 * (b & 0x7F), 'a');
    for (int level = 0; level < ((b & 0x40) != 0 ? 300 : 0); ++level) prefix += "d/";
    message(link::make_message(link::Keyword::FILE, {std::to_string(a % 8 + 1), std::to_string(index), "1",
                                                     "text/plain", prefix, (b & 0x20) != 0 ? "Camera" : "IMG.jpg"}));
  }

  void skip(std::string_view payload) {
    const std::uint8_t a = payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]);
    message(link::make_message(link::Keyword::SKIP, {std::to_string(a % 5), "1", "x"}));
  }

  void wait(std::uint8_t seconds) {
    clock_.advance(std::chrono::seconds(seconds));
    engine_->check_timers(clock_.now());
  }

  // Everything the engine wrote is inside the download folder.
  void check_nothing_outside() const {
    for (const auto& entry : fs::directory_iterator(fuzz_root()))
      if (entry.path() != downloads_) std::abort();
  }

 private:
  void post(link::LinkReport report) {
    engine_->handle(engine::EngineMessage{link::LinkMessage{link_number, std::move(report)}});
    engine_->check_timers(clock_.now());
  }

  fs::path downloads_ = fuzz_root() / "downloads";
  testing::ManualClock clock_;
  std::shared_ptr<testing::FakeLink> phone_ = std::make_shared<testing::FakeLink>(link_number);
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace

// Input: records of one operation byte, one length byte and that many bytes. Operation 0 is a
// message from the phone; 1 to 4 a file report (Done, Failed, Canceled, Progress); 5 time passing;
// 6 a FILE and 7 a SKIP shaped by the payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    Session session;
    // Three files, or more than 32 bits count.
    const char* file_count = size > 0 && (data[0] & 1) != 0 ? "4294967299" : "3";
    session.message(link::make_message(link::Keyword::BATCH, {"abcdef", "1", file_count, "100", "50", "2"}));
    std::size_t at = 0;
    while (at + 2 <= size) {
      const std::uint8_t op = data[at];
      const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
      const std::string payload(reinterpret_cast<const char*>(data + at + 2), length);
      at += 2 + length;
      switch (op % 8) {
        case 0: session.message(payload); break;
        case 5: session.wait(payload.empty() ? 31 : static_cast<std::uint8_t>(payload[0])); break;
        case 6: session.file_header(payload); break;
        case 7: session.skip(payload); break;
        default:
          session.file_report(op % 8, payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]), length);
          break;
      }
    }
    session.check_nothing_outside();
  }
  std::error_code ignored;
  fs::remove_all(fuzz_root(), ignored);
  return 0;
}
