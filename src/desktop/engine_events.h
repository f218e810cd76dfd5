#pragma once
// Engine events handed from the engine thread to the UI thread.
#include "core/engine/types.h"
#include "desktop/waking_queue.h"

namespace quillimar::desktop {

using EngineEventQueue = WakingQueue<engine::EngineEvent>;

}  // namespace quillimar::desktop
