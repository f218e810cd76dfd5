#pragma once
// What the update threads hand to the UI thread, in order, and how a failure reads in the log
// and which sentence the UI shows for it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillimar::desktop::update {

// The newest build as latest.json describes it.
struct Manifest {
  std::string version;
  std::uint32_t build = 0;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;
  bool operator==(const Manifest&) const = default;
};

struct NetworkFailure {
  std::string text;
  bool operator==(const NetworkFailure&) const = default;
};
enum class Rejected { size, hash, signature };
struct FolderFailure {
  std::string text;
  bool operator==(const FolderFailure&) const = default;
};
using Failure = std::variant<NetworkFailure, Rejected, FolderFailure>;

// The kind's name and its detail: Network("…"), Rejected(Hash), Folder("…").
std::string describe(const Failure& failure);
// "Update failed: " and the description.
std::string failure_log_line(const Failure& failure);
// The catalogue key of the sentence people see for the failure.
std::string_view failure_text_key(const Failure& failure);

struct CheckFinished {
  std::optional<Manifest> newer;  // nothing: this is the newest build
  bool operator==(const CheckFinished&) const = default;
};
struct CheckFailed {
  std::string text;
  bool operator==(const CheckFailed&) const = default;
};
struct DownloadProgress {
  int percent = 0;
  bool operator==(const DownloadProgress&) const = default;
};
struct Downloaded {
  std::filesystem::path file;
  bool operator==(const Downloaded&) const = default;
};
struct InstallFailed {
  Failure failure;
  bool operator==(const InstallFailed&) const = default;
};
using UpdateNews = std::variant<CheckFinished, CheckFailed, DownloadProgress, Downloaded, InstallFailed>;

// Puts one item into the UI thread's queue and wakes it; any thread.
using NewsSink = std::function<void(UpdateNews)>;

}  // namespace quillimar::desktop::update
