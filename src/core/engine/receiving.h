#pragma once
// The batch the phone sends: its files saved into the download folder, its texts gathered,
// within the bounds of what one batch may make this PC hold.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/deadline.h"
#include "core/engine/free_target.h"
#include "core/engine/index_set.h"
#include "core/engine/next_step.h"
#include "core/engine/session.h"
#include "core/engine/speed_samples.h"
#include "core/engine/text_bound.h"
#include "core/link/link.h"
#include "core/link/message.h"

namespace quillimar::engine {

// What one received batch may make this PC hold; going past a bound stops the batch.
inline constexpr std::size_t max_incomplete_texts = 4;
inline constexpr std::size_t max_texts_held = 1'000;
inline constexpr std::uint64_t max_text_characters_held = 10 * max_text_characters;
// Files announced but not finished, and files finished before their details came.
inline constexpr std::size_t max_files_arriving = 16;
// The longest path a system takes (32,767 UTF-16 units), in UTF-8 bytes, then in units and levels.
inline constexpr std::size_t max_folder_prefix_bytes = 32'767 * 3;
inline constexpr std::size_t max_folder_prefix_units = 32'767;
inline constexpr std::size_t max_folder_levels = 256;
inline constexpr const char* incoming_folder_name = ".quillimar-incoming";
inline constexpr std::chrono::seconds stall_time_limit{30};
inline constexpr std::uint64_t space_margin = 50'000'000;
inline constexpr std::uint64_t low_space_during = 60'000'000;
inline constexpr std::chrono::seconds resume_time_limit{30};
// This PC takes an interrupted file again from its first byte; "finished" tells the phone so.
inline constexpr const char* resume_index_finished = "2147483647";

class Receiving {
 public:
  explicit Receiving(Session& session) : session_(session) {}

  bool active() const { return batch_.has_value(); }
  bool is_batch(std::string_view id) const { return batch_ && batch_->id == id; }
  // Those that may end the batch ask for this PC's next offer once it has ended.
  // An offer no other batch stands in the way of: taken when the space is there, else BUSY.
  NextStep take_offer(const std::string& id, std::int64_t number, std::uint64_t file_count, std::uint64_t total,
                  std::uint64_t largest, std::uint64_t text_count);
  NextStep on_text_piece(const link::Message& m);
  void on_dir(const link::Message& m);
  NextStep on_file_header(const link::Message& m);
  NextStep on_skip(const link::Message& m);
  NextStep on_file_in(const link::FileIn& report);
  // The phone asks where to carry on a batch after a drop.
  NextStep on_resume(const link::Message& m);
  NextStep stop(const std::string& code, const std::string& sentence, bool tell_phone);
  // The link was lost: files still arriving come again from their first byte.
  void pause();
  // The phone is back; the batch waits for it to carry on.
  void wait_for_phone(const std::string& peer_name);
  NextStep check_timers(Instant now);
  Deadline next_deadline() const;
  std::optional<TransferStatus> status(Instant now, bool reconnecting) const;
  // When the speed shown changes with no new progress.
  Deadline speed_changes_at(Instant now) const;
  NextStep session_ended();
  // Empties the incoming folder, unless a batch is using it.
  void clean_incoming_folder();

 private:
  // A file announced and not done yet; a done one leaves only its index behind.
  struct ExpectedFile {
    std::uint64_t index = 0;
    std::string folder_prefix;
    std::string safe_name;
    std::uint64_t size = 0;
    std::uint64_t received = 0;
    // Shown in the status: the prefix is the phone's text as sent.
    std::string display_name() const;
  };
  struct IncomingText {
    std::uint64_t part_count = 0;
    std::map<std::uint64_t, std::string> parts;
    bool complete = false;
    std::string joined;
  };
  struct Batch {
    std::string id;
    std::string sender;
    std::int64_t number = 0;
    std::uint64_t file_count = 0;
    std::uint64_t total = 0;
    std::uint64_t text_count = 0;
    std::map<link::FileId, ExpectedFile> files;  // arriving
    std::map<link::FileId, std::filesystem::path> early;  // complete before their FILE
    IndexSet finished;                                    // saved, failed or skipped
    std::optional<std::filesystem::path> first_saved;
    NameNumbers numbers;
    std::uint64_t saved_count = 0;
    std::uint64_t failed = 0;
    std::uint64_t skipped = 0;
    std::map<std::uint64_t, IncomingText> texts;  // by index; only those that came
    std::size_t incomplete_texts = 0;
    std::uint64_t text_characters = 0;  // of complete texts
    std::uint64_t room = 0;             // the bytes the free-space check allowed for
    std::uint64_t arriving_bytes = 0;   // announced sizes of the files arriving
    bool refused_a_skip = false;        // said once per batch
    std::uint64_t bytes_received = 0;  // of files finished
    std::uint64_t partly_received = 0;  // of files still arriving, kept so the status needs no walk
    Instant last_data{};
    Instant began{};
    SpeedSamples samples;
    std::string current_name;
    std::optional<std::pair<std::string, std::string>> stop;  // code, sentence
    bool paused = false;
    std::optional<Instant> resume_wait_since;
  };
  struct FinishedBatch {
    std::string id;
    std::string result;
    std::uint64_t saved = 0;
    std::uint64_t failed = 0;
    std::string free_space;
  };

  NextStep save_file(link::FileId id, const std::filesystem::path& part);
  // Leaves only the file's index behind.
  void mark_file_done(link::FileId id);
  bool is_arriving(std::uint64_t index) const;
  // Counts a file as failed; the batch goes on.
  NextStep fail_file(link::FileId id, const std::string& why);
  NextStep stop_over_bound(const std::string& what);
  NextStep maybe_finish();
  // Cancels the files still arriving and deletes their part files; saved ones stay.
  void drop_arriving_files();
  NextStep finish();
  std::uint64_t received_bytes() const;

  Session& session_;
  std::optional<Batch> batch_;
  // Answers a RESUME for a batch already done.
  std::optional<FinishedBatch> last_finished_;
};

}  // namespace quillimar::engine
