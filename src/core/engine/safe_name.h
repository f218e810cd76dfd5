#pragma once
// Names that arrive from the phone, made safe to create under the download folder.
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::engine {

// One part of a path: no separators, reserved characters, trailing dots or spaces or device
// names; never empty, "." or "..".
std::string safe_part(std::string_view part);

// A relative path ("/" between parts): empty, "." and ".." parts dropped, every other part safe.
std::vector<std::string> safe_parts(std::string_view relative);

// "photo.jpg", 1 -> "photo (1).jpg"; ".profile", 1 -> ".profile (1)".
std::string numbered_name(std::string_view name, unsigned number);

// A safe name cut to at most max_bytes of UTF-8, keeping its extension when that leaves room
// for a stem; still safe.
std::string shortened_name(std::string_view name, std::size_t max_bytes);

}  // namespace quillimar::engine
