#pragma once
#include <string>
#include <string_view>

namespace quillimar::os {

// Names the calling thread, for debuggers and crash reports. The system may keep only a
// prefix (15 bytes on Linux); current_thread_name() always gives the whole name back.
void set_current_thread_name(std::string_view name);

// The name given with set_current_thread_name on this thread, or empty.
std::string current_thread_name();

}  // namespace quillimar::os
