#pragma once
// What the UI thread knows of updates, and what it starts for them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/clock.h"
#include "desktop/updates/news.h"
#include "desktop/waking_queue.h"

namespace quillimar::desktop {

// The update threads and the install; tests record the calls instead.
class UpdateWorkers {
 public:
  virtual ~UpdateWorkers() = default;
  virtual void start_check() = 0;
  virtual void start_download(const update::Manifest& manifest) = 0;
  // Runs on the UI thread; nothing when the new copy was started and this one should quit.
  virtual std::optional<update::Failure> install(const std::filesystem::path& downloaded) = 0;
  virtual void start_clean_up() = 0;
};

using UpdateNewsQueue = WakingQueue<update::UpdateNews>;

// What the Settings screen says of updates: a catalogue key, put into words each time it is
// shown, so a language chosen since then is the one it speaks.
struct UpdateStatus {
  UpdateStatus() = default;
  UpdateStatus(std::string catalogue_key, std::optional<int> percent_done = std::nullopt)
      : key(std::move(catalogue_key)), percent(percent_done) {}
  std::string key;             // empty: nothing to say
  std::optional<int> percent;  // the download's, for the key that has one
  std::string text() const;
  bool operator==(const UpdateStatus&) const = default;
};

struct UpdateState {
  std::shared_ptr<UpdateWorkers> workers;  // none: this copy does not update itself
  std::shared_ptr<UpdateNewsQueue> news;
  Clock* clock = &system_clock();
  std::optional<update::Manifest> ready;
  bool checking = false;
  bool check_asked = false;  // by the person, not the timer
  bool installing = false;
  UpdateStatus status;  // shown on the Settings screen
};

}  // namespace quillimar::desktop
