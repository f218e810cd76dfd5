#include "desktop/engine_start.h"

namespace quillimar::desktop {

std::thread start_engine(UiState& state, const app::Settings& settings, std::shared_ptr<engine::Platform> platform,
                         LogSink log, engine::EngineParts parts) {
  auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
  state.commands = sender;
  auto events = state.engine_events;
  engine::StartRecord record{std::move(sender),
                             std::move(receiver),
                             settings.name,
                             settings.download_dir,
                             settings.fast_skip_until,
                             settings.fast_failures,
                             settings.fast,
                             std::move(platform),
                             [events](engine::EngineEvent e) { events->push(std::move(e)); },
                             std::move(log)};
  return engine::start_engine_thread(std::move(record), std::move(parts));
}

void take_network_down(engine::Platform& platform) {
  platform.stop_hosting();
  platform.leave_phone_network();
}

}  // namespace quillimar::desktop
