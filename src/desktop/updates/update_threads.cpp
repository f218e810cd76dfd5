#include "desktop/updates/update_threads.h"

#include <system_error>
#include <thread>

#include "core/clock.h"
#include "core/os/thread_name.h"
#include "desktop/updates/manifest.h"

namespace quillimar::desktop {

namespace {

// A failure to start a thread is ignored: that check or download simply does not happen.
template <class Work>
void run_on_thread(std::string name, Work work) {
  try {
    std::thread([name = std::move(name), work = std::move(work)]() mutable {
      os::set_current_thread_name(name);
      work();
    }).detach();
  } catch (const std::system_error&) {
  }
}

class UpdateThreads final : public UpdateWorkers {
 public:
  explicit UpdateThreads(UpdateSetup setup) : s_(std::move(setup)) {}

  void start_check() override {
    run_on_thread("update check", [s = s_] { s.news(update::check_for_update(s.http_get, s.web_host, s.update_key_hex)); });
  }

  void start_download(const update::Manifest& manifest) override {
    run_on_thread("update download", [s = s_, manifest] {
      update::download_update(manifest, s.http_get, *s.system, {s.update_folder, s.update_key_hex}, s.news);
    });
  }

  std::optional<update::Failure> install(const std::filesystem::path& downloaded) override {
    return update::install_update(s_.program, downloaded, *s_.system, s_.log);
  }

  void start_clean_up() override {
    run_on_thread("update clean-up", [s = s_] {
      update::clean_up_after_update(s.program, s.update_folder, *s.system, system_clock());
    });
  }

 private:
  UpdateSetup s_;
};

}  // namespace

std::shared_ptr<UpdateWorkers> make_update_threads(UpdateSetup setup) {
  return std::make_shared<UpdateThreads>(std::move(setup));
}

}  // namespace quillimar::desktop
