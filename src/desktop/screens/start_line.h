#pragma once
// The program's facts and the first log line of a run.
#include <string>
#include <string_view>

namespace quillimar::desktop {

inline constexpr int build_number = 5;

// "---- Quillimar for Windows 1.0 (build 5) started (pc=… windows=…, language en)"
std::string start_line(bool packaged, std::string_view system_description, std::string_view language);

}  // namespace quillimar::desktop
