#pragma once
// The update workers of the real program: the check, the download and the clean-up each on a
// thread of its own that hands its news to the UI thread; the install on the caller's thread.
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/updates/download.h"
#include "desktop/updates/install.h"
#include "desktop/updates/update_state.h"

namespace quillimar::desktop {

struct UpdateSetup {
  update::HttpGet http_get;
  update::UpdateSystem* system = nullptr;
  std::filesystem::path program;        // the running program's file
  std::filesystem::path update_folder;  // in the data folder
  std::string web_host;
  std::string update_key_hex;
  update::NewsSink news;
  update::LogLine log;
};

std::shared_ptr<UpdateWorkers> make_update_threads(UpdateSetup setup);

}  // namespace quillimar::desktop
