#pragma once
// Downloading the ready update: progress steps, the three checks, and the file it leaves in
// the update folder. Nothing here touches the running program file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "desktop/updates/http.h"
#include "desktop/updates/news.h"
#include "desktop/updates/system.h"

namespace quillimar::desktop::update {

// Turns byte counts into DownloadProgress news: a step of at least 5 percent, and 100 once.
class ProgressSteps {
 public:
  explicit ProgressSteps(NewsSink news) : news_(std::move(news)) {}
  void operator()(std::uint64_t so_far, std::uint64_t content_length);

 private:
  NewsSink news_;
  int last_sent_ = 0;
  bool sent_all_ = false;
};

// "quillimar-windows-update:{build}:{sha256 in lower case}"
std::string signed_message(std::uint32_t build, std::string_view sha256);

// Size, then SHA-256, then the signature with the update-signing key (130 hex digits).
std::optional<Rejected> check_download(const Manifest& manifest, ByteView bytes, std::string_view update_key_hex);

// The folder in the data folder that holds a downloaded program until the restart.
inline constexpr std::string_view update_folder_name = "update";

// "Quillimar-build{}.exe"
std::string downloaded_file_name(std::uint32_t build);

struct DownloadPlace {
  std::filesystem::path update_folder;  // update_folder_name in the data folder
  std::string update_key_hex;
};

// Fetches, checks and writes the program file; sends progress, then Downloaded or InstallFailed.
void download_update(const Manifest& manifest, const HttpGet& http_get, UpdateSystem& system,
                     const DownloadPlace& place, const NewsSink& news);

}  // namespace quillimar::desktop::update
