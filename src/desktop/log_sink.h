#pragma once
#include <functional>
#include <string>

namespace quillimar::desktop {

// Where a piece of the program writes its log lines.
using LogSink = std::function<void(std::string)>;

}  // namespace quillimar::desktop
