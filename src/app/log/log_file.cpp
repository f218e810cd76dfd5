/*
 * Appends stamped lines with names hidden to a text log, and makes codes for names under the same
 * salt. Paths and salt are set up on first need, so building a LogFile touches no disk. Both
 * public writers end in write_locked, which does the one-time clean-up, hides names, rotates and
 * appends, in that order. The free functions at the end forward to one process-wide instance.
 */
#include "app/log/log_file.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/crypto/crypto.h"
#include "core/text/utf8.h"
#include "app/util/folders.h"
#include "core/text/utf16.h"

namespace quillimar::app {

std::string format_timestamp(const sys::LocalTime& time) {
  // A four-digit year gives 23 characters, and snprintf cuts longer text instead of overrunning.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond);
  return text;
}

LogFile::LogFile(std::function<std::filesystem::path()> folder, Options options)
    : folder_source_(std::move(folder)), options_(std::move(options)) {}

void LogFile::set_up_paths() {
  // If folder_source_ throws, the flag stays unset and the next call asks again.
  std::call_once(paths_once_, [this] {
    const auto folder = folder_source_();
    log_path_ = folder / text::path_from_utf8(log_file_name);
    old_log_path_ = folder / text::path_from_utf8(old_log_file_name);
    salt_path_ = folder / text::path_from_utf8(salt_file_name);
    marker_path_ = folder / text::path_from_utf8(names_hidden_file_name);
  });
}

std::filesystem::path LogFile::path() {
  set_up_paths();
  return log_path_;
}

ByteView LogFile::salt() {
  set_up_paths();
  std::call_once(salt_once_, [this] {
    std::ifstream in(salt_path_, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      // Text that does not decode to at least 16 bytes counts as no salt and is replaced; a longer
      // salt is kept whole.
      if (auto bytes = crypto::unhex(text::trim_white_space(text.str())); bytes && bytes->size() >= salt_size) {
        salt_ = std::move(*bytes);
        return;
      }
    }
    // If storing it fails, this salt still serves the running process, but the next run makes
    // another and its codes differ.
    salt_ = crypto::random_bytes(salt_size);
    std::ofstream out(salt_path_, std::ios::binary | std::ios::trunc);
    out << crypto::hex(salt_);
  });
  return salt_;
}

void LogFile::write_line(std::string_view text) {
  const std::lock_guard guard(lock_);
  write_locked(text);
}

void LogFile::write_last_line(std::string_view text) {
  // The lock may be held by a thread that will never let go (or by this one, mid-line).
  const bool locked = lock_.try_lock_for(std::chrono::milliseconds(500));
  // The lock is recursive, so a thread that fails mid-line gets it at once. When another thread
  // holds it past 500 ms, the line is written without it and the unlock must be skipped.
  write_locked(text);
  if (locked) lock_.unlock();
}

void LogFile::write_locked(std::string_view text) {
  try {
    set_up_paths();
    std::error_code ignored;
    if (!cleaned_up_) {
      // Logs from before names were hidden are emptied once.
      cleaned_up_ = true;
      // The marker file makes later runs skip this step.
      if (!std::filesystem::exists(marker_path_, ignored)) {
        for (const auto* file : {&log_path_, &old_log_path_})
          if (std::filesystem::exists(*file, ignored)) std::filesystem::resize_file(*file, 0, ignored);
        std::ofstream(marker_path_, std::ios::binary | std::ios::trunc) << names_hidden_text;
      }
    }

    std::string line = anon::hide_names_in_text(salt(), text);
    // One event, one line: a line break inside the text would make a line of its own.
    for (auto& c : line)
      if (c == '\n' || c == '\r') c = ' ';

    // A file that cannot be measured, such as a log not yet created, gives -1, the largest
    // uintmax_t, so it must be ruled out before the comparison. With the default limit, a log of
    // exactly 2,000,000 bytes takes one more line and is moved at the next.
    const auto size = std::filesystem::file_size(log_path_, ignored);
    if (size != static_cast<std::uintmax_t>(-1) && size > options_.rotate_above)
      sys::replace_file(log_path_, old_log_path_);

    // Stamp, text and line end are joined first, so one write call passes on the whole line.
    const std::string stamped = format_timestamp(options_.clock()) + " " + line + "\n";
    std::ofstream out(log_path_, std::ios::binary | std::ios::app);
    out.write(stamped.data(), static_cast<std::streamsize>(stamped.size()));
  } catch (...) {
    // A line that cannot be written is dropped.
  }
}

LogFile& process_log() {
  // Never destroyed: threads may still log while the process ends.
  static LogFile* log = new LogFile([] { return data_folder(); });
  return *log;
}

void write_log_line(std::string_view text) { process_log().write_line(text); }

std::filesystem::path log_file_path() { return process_log().path(); }

std::string name_code(std::string_view name) { return anon::name_code(process_log().salt(), name); }

std::string hide_file_name(std::string_view name) { return anon::hide_file_name(process_log().salt(), name); }

std::string hide_network_name(std::string_view name) {
  return anon::hide_network_name(process_log().salt(), name);
}

std::string hide_path(std::string_view path, anon::LastPart last) {
  return anon::hide_path(process_log().salt(), path, last);
}

std::string hide_names_in_text(std::string_view text) {
  return anon::hide_names_in_text(process_log().salt(), text);
}

}  // namespace quillimar::app
