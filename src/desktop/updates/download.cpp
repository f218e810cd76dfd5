#include "desktop/updates/download.h"

#include <algorithm>
#include <cctype>

#include "core/crypto/crypto.h"
#include "desktop/updates/manifest.h"

namespace quillimar::desktop::update {
namespace {

constexpr int progress_step = 5;

std::string lower_case(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

void ProgressSteps::operator()(std::uint64_t so_far, std::uint64_t content_length) {
  if (content_length == 0 || sent_all_) return;
  const int percent = static_cast<int>(std::min<std::uint64_t>(so_far * 100 / content_length, 100));
  if (percent == 100) {
    sent_all_ = true;
  } else if (percent < last_sent_ + progress_step) {
    return;
  }
  last_sent_ = percent;
  news_(DownloadProgress{percent});
}

std::string signed_message(std::uint32_t build, std::string_view sha256) {
  return "quillimar-windows-update:" + std::to_string(build) + ":" + lower_case(sha256);
}

std::optional<Rejected> check_download(const Manifest& manifest, ByteView bytes, std::string_view update_key_hex) {
  if (bytes.size() != manifest.size) return Rejected::size;
  if (crypto::hex(crypto::sha256(bytes)) != lower_case(manifest.sha256)) return Rejected::hash;
  const auto key = crypto::unhex(update_key_hex);
  const auto signature = crypto::unhex(manifest.signature);
  if (!key || !signature ||
      !crypto::ecdsa_p256_verify(*key, as_bytes(signed_message(manifest.build, manifest.sha256)), *signature))
    return Rejected::signature;
  return std::nullopt;
}

std::string downloaded_file_name(std::uint32_t build) {
  return "Quillimar-build" + std::to_string(build) + ".exe";
}

void download_update(const Manifest& manifest, const HttpGet& http_get, UpdateSystem& system,
                     const DownloadPlace& place, const NewsSink& news) {
  ProgressSteps steps(news);
  const HttpResult got = http_get(manifest.url, program_limit, std::ref(steps));
  if (!got.body) return news(InstallFailed{NetworkFailure{got.error}});
  if (const auto rejected = check_download(manifest, *got.body, place.update_key_hex))
    return news(InstallFailed{*rejected});

  system.create_folders(place.update_folder);
  const std::filesystem::path file = place.update_folder / downloaded_file_name(manifest.build);
  if (StepError error = system.write_file(file, *got.body)) {
    system.remove_file(file);  // no half-written program stays behind
    return news(InstallFailed{FolderFailure{std::move(*error)}});
  }
  news(Downloaded{file});
}

}  // namespace quillimar::desktop::update
