#pragma once
// The program's plain-text log in its data folder. Every line carries a local timestamp
// and goes through name hiding, so no line names a file, folder or foreign network.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/anon/anon.h"
#include "core/bytes.h"
#include "app/os/system.h"

namespace quillimar::app {

inline constexpr std::string_view log_file_name = "Quillimar log.txt";
inline constexpr std::string_view old_log_file_name = "Quillimar log.old.txt";
inline constexpr std::string_view salt_file_name = "log-salt";
inline constexpr std::string_view names_hidden_file_name = "log-names-hidden";
inline constexpr std::string_view names_hidden_text = "Older log lines that named files were removed.\n";
inline constexpr std::uintmax_t log_rotate_above = 2'000'000;
inline constexpr std::size_t salt_size = 16;

// "2026-03-09 07:05:03.042"
std::string format_timestamp(const sys::LocalTime& time);

class LogFile {
 public:
  struct Options {
    std::function<sys::LocalTime()> clock = sys::local_time_now;
    std::uintmax_t rotate_above = log_rotate_above;
  };

  // folder gives the data folder; it is asked once, on first use.
  explicit LogFile(std::function<std::filesystem::path()> folder, Options options);
  explicit LogFile(std::function<std::filesystem::path()> folder) : LogFile(std::move(folder), Options{}) {}
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Hides names, then appends one timestamped line. Any thread; never fails visibly.
  void write_line(std::string_view text);

  // For a dying thread: waits only a short while for the lock, then writes anyway.
  void write_last_line(std::string_view text);

  // The salt of the name codes: read from "log-salt" or made and stored there, once.
  ByteView salt();

  std::filesystem::path path();

 private:
  void set_up_paths();
  void write_locked(std::string_view text);

  std::function<std::filesystem::path()> folder_source_;
  Options options_;
  std::once_flag paths_once_;
  std::filesystem::path log_path_, old_log_path_, salt_path_, marker_path_;
  std::once_flag salt_once_;
  Bytes salt_;
  std::recursive_timed_mutex lock_;
  bool cleaned_up_ = false;
};

// The process's log in the data folder.
LogFile& process_log();
void write_log_line(std::string_view text);
std::filesystem::path log_file_path();

// Name hiding with the process's salt.
std::string name_code(std::string_view name);
std::string hide_file_name(std::string_view name);
std::string hide_network_name(std::string_view name);
std::string hide_path(std::string_view path, anon::LastPart last);
std::string hide_names_in_text(std::string_view text);

}  // namespace quillimar::app
