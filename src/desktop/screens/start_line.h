#pragma once
// The program's facts and the first log line of a run.
#include <string>
#include <string_view>

#include "desktop/edition.h"

namespace quillimar::desktop {

inline constexpr int build_number = 5;

// "---- Quillimar for Windows 1.0 (build 5) started (pc=… windows=…, language en)"; the Linux
// edition's says "for Linux".
std::string start_line(bool packaged, std::string_view system_description, std::string_view language,
                       Edition edition = Edition::windows);

}  // namespace quillimar::desktop
