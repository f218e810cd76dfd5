#pragma once
// The engine thread, started with the settings' values; its events go to the UI state's queue.
#include <memory>
#include <thread>

#include "core/engine/engine.h"
#include "desktop/ui_state.h"

namespace quillimar::desktop {

std::thread start_engine(UiState& state, const app::Settings& settings, std::shared_ptr<engine::Platform> platform,
                         LogSink log, engine::EngineParts parts = {});

// The program's last take-down before it ends without waiting for the engine: our network
// down and the adapter back where it was (the engine's own take-down runs on a thread the end
// would cut short).
void take_network_down(engine::Platform& platform);

}  // namespace quillimar::desktop
