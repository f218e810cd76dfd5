#pragma once
// What a link tells the engine. Each report travels as a LinkMessage on the engine's channel.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace quillimar::link {

using FileId = std::int64_t;

struct MessageIn {
  std::string text;
  bool sealed = false;  // whether this direction was sealed when the message arrived
};

enum class FileKind { Progress, Done, Failed, Canceled };

struct FileOut {
  FileId id = 0;
  std::uint64_t bytes = 0;        // sent of this file, counted from its start offset
  std::uint64_t byte_count = 0;   // announced in the B frame
  FileKind kind = FileKind::Progress;
};

struct FileIn {
  FileId id = 0;
  std::uint64_t bytes = 0;
  std::uint64_t byte_count = 0;
  FileKind kind = FileKind::Progress;
  std::filesystem::path path;  // the received file, with Done
};

struct Closed {
  std::string reason;
};

using LinkReport = std::variant<MessageIn, FileOut, FileIn, Closed>;

// A report's share of its link's budget, given back when the last copy of the report is gone.
using ReportHold = std::shared_ptr<void>;

struct LinkMessage {
  LinkMessage(std::uint32_t number = 0, LinkReport what = {}, ReportHold held = {})
      : link(number), report(std::move(what)), hold(std::move(held)) {}

  std::uint32_t link = 0;
  LinkReport report;
  ReportHold hold;
};

// Where a link posts its reports (the engine's channel, wrapped).
using ReportSink = std::function<void(LinkMessage)>;

}  // namespace quillimar::link
