#pragma once
// This PC's batches: the queue, the batch offered or going out, and the one handed over that
// waits for the phone's summary.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/deadline.h"
#include "core/engine/next_step.h"
#include "core/engine/send_queue.h"
#include "core/engine/session.h"
#include "core/engine/speed_samples.h"
#include "core/engine/text_bound.h"
#include "core/link/link.h"
#include "core/link/message.h"

namespace quillimar::engine {

// A queued text is cut to what a receiving side takes.
inline constexpr std::size_t max_queued_text_characters = max_text_characters;
inline constexpr std::chrono::seconds offer_time_limit{30};
inline constexpr std::chrono::seconds done_time_limit{30};

class Sending {
 public:
  explicit Sending(Session& session) : session_(session) {}

  // Those that return a NextStep ask for the next offer when the queue may go out now.
  // Queueing; offered at once while connected.
  NextStep queue_paths(const std::vector<std::filesystem::path>& paths);
  NextStep queue_text(const std::string& text);
  void clear_queue();
  // The queue paused by a stopped batch goes out again.
  NextStep send_queue();
  // Something queued, not paused, and no batch of this PC's under way or waiting for its summary.
  bool has_offer() const;
  // Offers the queue as the next batch; the engine calls it once has_offer() holds and nothing
  // of the session stands in the way.
  void offer_next();

  // A batch of this PC's: offered, going out or waiting for its summary.
  bool active() const { return batch_.has_value() || handed_over_.has_value(); }
  bool owns(std::string_view id) const;
  std::uint64_t queued_bytes() const { return queue_.total_bytes(); }
  std::size_t queued_files() const { return queue_.files.size(); }

  // The phone's answers about this PC's batch.
  NextStep on_go(const link::Message& m);
  void on_busy(const link::Message& m);
  NextStep on_done(const link::Message& m);
  NextStep on_cancel(const link::Message& m);
  NextStep on_resume_ok(const link::Message& m);
  NextStep on_resume_no(const link::Message& m);
  NextStep on_file_out(const link::FileOut& report);
  // The phone offers a batch of its own: false (and BUSY said) while this PC's goes first;
  // true once nothing of this PC's stands in its way.
  bool make_way_for(const std::string& id, std::int64_t number);

  // log_sentence: the sentence as logged, when it names a file. Does nothing without a batch.
  void stop(const std::string& code, const std::string& sentence, bool keep, const std::string& log_sentence = {});
  // The person leaves: the batch going out is dropped, not kept.
  void drop_at_goodbye();
  // The link was lost: the batch (or the one waiting for its summary) waits for the phone.
  void pause();
  // The phone is back: asks it where to carry on a paused batch.
  void ask_where_to_carry_on(const std::string& peer_name);
  // The outgoing batch goes back to the front of the queue, paused.
  void session_ended();
  NextStep check_timers(Instant now);
  Deadline next_deadline() const;
  void fill_queue_status(StatusSnapshot& s) const;
  std::optional<TransferStatus> status(Instant now, bool reconnecting) const;
  // When the speed shown changes with no new progress.
  Deadline speed_changes_at(Instant now) const;

 private:
  struct Batch {
    std::string id;
    std::int64_t number = 0;
    std::vector<QueuedFile> files;
    std::vector<std::string> texts;
    std::vector<std::string> folders;
    bool accepted = false;
    bool handed_texts = false;
    std::size_t current = 0;
    std::optional<link::FileId> current_id;
    std::uint64_t current_offset = 0;
    std::uint64_t bytes_done = 0;  // of files handed over completely
    std::uint64_t current_bytes = 0;
    std::uint64_t bytes_total = 0;
    Instant offered{};
    Instant began{};
    SpeedSamples samples;
    // The link was lost: the batch waits for the phone to say where to carry on.
    bool paused = false;
    std::optional<Instant> resume_asked;
    std::optional<link::Message> done_early;
  };
  // Every file went out; the batch is kept until DONE in case a drop makes the phone ask again.
  struct HandedOver {
    Batch batch;
    Instant at{};
  };

  NextStep sum_up(const link::Message& m);
  void hand_over_texts();
  NextStep send_next_file();
  void put_back(Batch& batch, bool texts_too);
  // Offered at once while connected; otherwise the person learns it waits.
  NextStep queued(std::string notice);

  Session& session_;
  SendQueue queue_;
  std::optional<Batch> batch_;
  std::optional<HandedOver> handed_over_;
  std::map<std::string, std::pair<std::string, std::size_t>> sent_titles_;  // title, file count
};

}  // namespace quillimar::engine
