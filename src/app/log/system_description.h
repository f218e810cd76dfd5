#pragma once
// One line that describes this PC, for the log's first line and the phone's HELLO.
#include <string>
#include <string_view>

#include "app/os/system.h"

namespace quillimar::app {

// pc="maker model" windows=11 (23H2, build 22631) app=1.0
std::string describe_windows(const sys::MachineFacts& facts, std::string_view app_version);
// pc="maker model" linux=Debian 12 app=1.0
std::string describe_other_system(const sys::MachineFacts& facts, std::string_view app_version);

// "Debian 12" from the text of os-release: the first word of NAME and VERSION_ID.
std::string system_name_from_os_release(std::string_view os_release);

std::string system_description();

}  // namespace quillimar::app
