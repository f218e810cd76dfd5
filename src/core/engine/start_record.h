#pragma once
// What an engine starts with: the values its program gives it, and the parts tests replace.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/engine/channel.h"
#include "core/engine/platform.h"
#include "core/engine/types.h"
#include "core/engine/workers.h"
#include "core/i18n/i18n.h"
#include "core/link/link.h"

namespace quillimar::engine {

struct StartRecord {
  Sender<EngineMessage> sender;
  Receiver<EngineMessage> receiver;
  std::string pc_name;
  std::filesystem::path download_folder;
  std::uint64_t fast_skip_until = 0;
  std::uint32_t fast_failures = 0;
  bool fast = true;
  std::shared_ptr<Platform> platform;
  std::function<void(EngineEvent)> event_sink;
  std::function<void(std::string)> log_sink;
};

// What tests replace; empty members mean the real thing.
struct EngineParts {
  Clock* clock = nullptr;
  Net* net = nullptr;
  std::unique_ptr<Workers> workers;
  link::LinkOptions link_options;
  // The console edition puts this machine's own address (h) into the code it shows, so the
  // other side knows where to connect on a shared network.
  bool announce_own_address = false;
  // The log's salt, for the hidden names of files and folders in the engine's own lines.
  Bytes log_salt;
  // The console edition words some of the engine's sentences its own way (per language, in
  // the catalogue's format): it shows no tray and the other side may be a computer.
  i18n::CatalogueSource own_wording;
};

}  // namespace quillimar::engine
