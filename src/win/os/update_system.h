#pragma once
// The Windows side of updates: WinHTTP, the file steps and the process start.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "desktop/updates/http.h"
#include "desktop/updates/system.h"

namespace quillimar::desktop::update {

// http_get through WinHTTP.
HttpResult winhttp_get(std::string_view address, std::uint64_t limit, const Progress& progress);

UpdateSystem& windows_update_system();

}  // namespace quillimar::desktop::update
