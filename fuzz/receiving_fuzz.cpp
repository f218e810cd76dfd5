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
// message from the phone; 1 to 4 a file report (Done, Failed, Canceled, Progress); 5 time passing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    Session session;
    session.message(link::make_message(link::Keyword::BATCH, {"abcdef", "1", "3", "100", "50", "2"}));
    std::size_t at = 0;
    while (at + 2 <= size) {
      const std::uint8_t op = data[at];
      const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
      const std::string payload(reinterpret_cast<const char*>(data + at + 2), length);
      at += 2 + length;
      switch (op % 6) {
        case 0: session.message(payload); break;
        case 5: session.wait(payload.empty() ? 31 : static_cast<std::uint8_t>(payload[0])); break;
        default:
          session.file_report(op % 6, payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]), length);
          break;
      }
    }
    session.check_nothing_outside();
  }
  std::error_code ignored;
  fs::remove_all(fuzz_root(), ignored);
  return 0;
}
