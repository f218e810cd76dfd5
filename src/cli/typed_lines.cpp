/*
 * Turns typed lines into engine commands: a detached thread reads lines, skips blank ones and
 * sends the rest through its own copy of the sender.
 */
#include "cli/typed_lines.h"

#include <filesystem>
#include <thread>
#include <vector>

#include "cli/os/console.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"

namespace quillimar::cli {

engine::EngineCommand command_for_line(const std::string& line) {
  const std::string trimmed(text::trim_white_space(line));
  std::error_code error;
  // The whole line is tried as one path first, so a name with spaces in it works without quotes.
  if (std::filesystem::exists(text::path_from_utf8(trimmed), error)) {
    return engine::command::SendPaths{{text::path_from_utf8(trimmed)}};
  }
  std::vector<std::filesystem::path> paths;
  std::size_t at = 0;
  while (at < trimmed.size()) {
    const std::size_t space = trimmed.find(' ', at);
    const std::string word = trimmed.substr(at, space == std::string::npos ? std::string::npos : space - at);
    if (!word.empty()) {
      // One word that is not a path makes the whole line a text, sent untrimmed: "notes.txt looks
      // good" is a message even where notes.txt exists.
      if (!std::filesystem::exists(text::path_from_utf8(word), error)) return engine::command::SendText{line};
      paths.push_back(text::path_from_utf8(word));
    }
    if (space == std::string::npos) break;
    at = space + 1;
  }
  // A blank line would end here with no paths, so the reading thread filters those out first.
  return engine::command::SendPaths{std::move(paths)};
}

void start_reading_typed_lines(engine::Sender<engine::EngineMessage> to_engine) {
  std::thread([to_engine]() mutable {
    std::string line;
    while (read_typed_line(line)) {
      if (text::trim_white_space(line).empty()) continue;
      to_engine.send(engine::EngineMessage{command_for_line(line)});
    }
  }).detach();
}

}  // namespace quillimar::cli
