/*
 * Stores outgoing traffic in public lists instead of putting it on a network, so a test can read
 * back what the engine asked for. Messages are kept as raw text and parsed again when sent or last
 * looks for a keyword. No lock guards the lists, so engine calls and test checks must not overlap
 * on different threads.
 */
#pragma once
// A link that records what the engine sends; tests post its reports themselves.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/link/link.h"
#include "core/link/message.h"

namespace quillimar::testing {

class FakeLink : public link::Link {
 public:
  struct SentFile {
    link::FileId id = 0;
    std::filesystem::path path;
    std::uint64_t byte_count = 0;
    std::uint64_t offset = 0;
  };

  explicit FakeLink(std::uint32_t number = 7) : number_(number) {}

  std::uint32_t number() const override { return number_; }
  // Does not look at closed_, so messages sent after closing are recorded as well.
  void send_message(std::string text) override { messages.push_back(std::move(text)); }
  void send_file(link::FileId id, std::filesystem::path path, std::uint64_t byte_count,
                 std::uint64_t start_offset) override {
    files.push_back({id, std::move(path), byte_count, start_offset});
  }
  void cancel_file(link::FileId id) override { canceled.push_back(id); }
  void accept_file(link::FileId id, std::uint64_t size) override { accepted.emplace_back(id, size); }
  // Sealing does nothing here; receiving_sealed and sending_sealed report true from the start,
  // whether or not this was called.
  void start_sealing(SecretBytes, SecretBytes) override {}
  void close_link(std::string reason) override {
    // The first reason is kept; later calls leave it unchanged.
    if (!closed_) close_reason = std::move(reason);
    closed_ = true;
  }
  bool closed() const override { return closed_; }
  bool receiving_sealed() const override { return true; }
  bool sending_sealed() const override { return true; }
  std::uint64_t file_bytes_sent() const override { return 0; }
  std::uint64_t file_bytes_received() const override { return 0; }
  // Both waits succeed at once, as there is no thread to stop and no queue to drain.
  bool wait_until_stopped(std::chrono::milliseconds) override { return true; }
  bool wait_until_sent(std::chrono::milliseconds) override { return true; }

  // The sent messages with this keyword, read.
  std::vector<link::Message> sent(link::Keyword keyword) const {
    std::vector<link::Message> out;
    for (const auto& text : messages) {
      auto m = link::read_message(text);
      // Texts that cannot be read as a message are skipped silently, so a check on what was sent
      // may need to look at messages too.
      if (m && m->keyword == keyword) out.push_back(*m);
    }
    return out;
  }
  std::optional<link::Message> last(link::Keyword keyword) const {
    auto all = sent(keyword);
    if (all.empty()) return std::nullopt;
    return all.back();
  }

  std::vector<std::string> messages;
  std::vector<SentFile> files;
  std::vector<link::FileId> canceled;
  std::vector<std::pair<link::FileId, std::uint64_t>> accepted;
  std::string close_reason;

 private:
  std::uint32_t number_;
  bool closed_ = false;
};

}  // namespace quillimar::testing
