#pragma once
#include <string>

#include "core/engine/channel.h"
#include "core/engine/types.h"

namespace quillimar::cli {

// A typed line: the paths it names when they all exist, else a text.
engine::EngineCommand command_for_line(const std::string& line);

// Sends each line typed on standard input to the engine, from a thread of its own that is
// left blocked on its input when the program ends.
void start_reading_typed_lines(engine::Sender<engine::EngineMessage> to_engine);

}  // namespace quillimar::cli
