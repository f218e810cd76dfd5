#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/types.h"

namespace quillimar::cli {

// What a session sends and where it saves, from the command line (UTF-8).
struct SessionOptions {
  std::vector<std::string> send;
  std::vector<std::string> texts;
  std::optional<std::string> download_dir;
  bool leave_when_done = false;
};

// Runs one session from its first command until it ends; gives the exit code.
// peer: where to connect whatever the code says (host order); showing: this side shows the code.
int run_session(engine::EngineCommand first, std::optional<std::uint32_t> peer, bool showing,
                const SessionOptions& options);

}  // namespace quillimar::cli
