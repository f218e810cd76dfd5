#pragma once
#include <optional>
#include <string>

namespace quillimar::cli {

// The text of the QR code in a picture file; nothing (and the reason said on standard
// error) when the file is no picture or holds no code.
std::optional<std::string> code_in_picture(const std::string& path);

}  // namespace quillimar::cli
