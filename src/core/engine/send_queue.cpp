/*
 * Turns paths picked for sending into entries of the caller's SendQueue. queue_paths hands each
 * path to a Walk, which goes down through folders and appends a QueuedFile for each regular file,
 * typed by mime_type_for, and the name of each folder that yielded nothing. New entries go behind
 * those already queued. Filesystem calls here report through error codes, so a path that can't be
 * read is passed over and the walk goes on.
 */
#include "core/engine/send_queue.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "core/engine/safe_name.h"
#include "core/text/utf16.h"

namespace quillimar::engine {

namespace fs = std::filesystem;

namespace {

// Keys are lower case and have no dot, because mime_type_for lowers the extension before it
// compares; a key with a capital would not match.
constexpr std::pair<std::string_view, std::string_view> mime_table[] = {
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jfif", "image/jpeg"}, {"png", "image/png"},
    {"gif", "image/gif"}, {"webp", "image/webp"}, {"heic", "image/heic"}, {"heif", "image/heif"},
    {"avif", "image/avif"}, {"bmp", "image/bmp"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
    {"svg", "image/svg+xml"}, {"ico", "image/x-icon"}, {"dng", "image/x-adobe-dng"},
    {"mp4", "video/mp4"}, {"m4v", "video/mp4"}, {"mov", "video/quicktime"}, {"mkv", "video/x-matroska"},
    {"webm", "video/webm"}, {"avi", "video/x-msvideo"}, {"wmv", "video/x-ms-wmv"}, {"3gp", "video/3gpp"},
    {"mpg", "video/mpeg"}, {"mpeg", "video/mpeg"}, {"ts", "video/mp2t"}, {"mts", "video/mp2t"},
    {"m2ts", "video/mp2t"}, {"mp3", "audio/mpeg"}, {"m4a", "audio/mp4"}, {"aac", "audio/aac"},
    {"wav", "audio/wav"}, {"flac", "audio/flac"}, {"ogg", "audio/ogg"}, {"oga", "audio/ogg"},
    {"opus", "audio/opus"}, {"wma", "audio/x-ms-wma"}, {"mid", "audio/midi"}, {"midi", "audio/midi"},
    {"amr", "audio/amr"}, {"pdf", "application/pdf"}, {"txt", "text/plain"}, {"log", "text/plain"},
    {"md", "text/plain"}, {"csv", "text/csv"}, {"htm", "text/html"}, {"html", "text/html"},
    {"json", "application/json"}, {"xml", "text/xml"}, {"rtf", "application/rtf"}, {"vcf", "text/x-vcard"},
    {"ics", "text/calendar"}, {"zip", "application/zip"}, {"7z", "application/x-7z-compressed"},
    {"rar", "application/vnd.rar"}, {"gz", "application/gzip"}, {"tar", "application/x-tar"},
    {"apk", "application/vnd.android.package-archive"}, {"epub", "application/epub+zip"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
};

struct Walk {
  SendQueue& queue;
  std::size_t added = 0;

  // prefix holds the folder names above p joined by "/", and is empty for a path given directly.
  // Sending Trip, which holds day1/a.jpg, queues name "a.jpg" with prefix "Trip/day1".
  void path(const fs::path& p, const std::string& prefix, int depth) {
    std::error_code error;
    const fs::file_status status = fs::status(p, error);
    if (error) return;
    const std::string name = text::path_text(p.filename());
    if (fs::is_directory(status)) {
      // The sent folder has depth 0, so folders at depth 32 are still read and those at 33 are
      // not. fs::status follows symbolic links, so this limit is also what ends a loop of links.
      if (depth > max_folder_depth) return;
      const std::string inner = prefix.empty() ? name : prefix + "/" + name;
      std::vector<fs::path> entries;
      fs::directory_iterator it(p, error);
      if (error) return;
      for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        entries.push_back(it->path());
      }
      // A directory iterator gives entries in no set order; sorting makes the queue order
      // repeatable.
      std::sort(entries.begin(), entries.end(),
                [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
      const std::size_t files_before = queue.files.size();
      const std::size_t folders_before = queue.empty_folders.size();
      for (const fs::path& entry : entries) path(entry, inner, depth + 1);
      // Unchanged counts mean nothing below was queued, not even a deeper empty folder. For
      // Trip/a/b with b empty, only "Trip/a/b" is recorded.
      if (queue.files.size() == files_before && queue.empty_folders.size() == folders_before) {
        queue.empty_folders.push_back(inner);
      }
      return;
    }
    if (!fs::is_regular_file(status)) return;
    const std::uintmax_t size = fs::file_size(p, error);
    if (error) return;
    queue.files.push_back(QueuedFile{p, name, prefix, static_cast<std::uint64_t>(size), mime_type_for(name)});
    ++added;
  }
};

}  // namespace

std::uint64_t SendQueue::total_bytes() const {
  std::uint64_t total = 0;
  for (const QueuedFile& f : files) total += f.size;
  return total;
}

std::string mime_type_for(std::string_view name) {
  // Only the last dot counts: "a.tar.gz" is looked up as "gz". A name without a dot, or ending in
  // one, gets the fallback type.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [ext, type] : mime_table) {
      if (ext == extension) return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::size_t queue_paths(const std::vector<fs::path>& paths, SendQueue& queue) {
  Walk walk{queue};
  for (const fs::path& p : paths) {
    // A path given with a trailing separator still names its folder.
    walk.path(p.has_filename() ? p : p.parent_path(), {}, 0);
  }
  // Empty folders are not in this count, so a caller who cares compares empty_folders itself.
  return walk.added;
}

}  // namespace quillimar::engine
