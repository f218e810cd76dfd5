#pragma once
// Engine events handed from the engine thread to the UI thread.
#include "core/engine/types.h"
#include "win/waking_queue.h"

namespace quillimar::win {

using EngineEventQueue = WakingQueue<engine::EngineEvent>;

}  // namespace quillimar::win
