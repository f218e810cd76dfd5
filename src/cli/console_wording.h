#pragma once
#include <optional>
#include <string_view>

namespace quillimar::cli {

// The console edition's own wording of the engine's sentences, in the catalogue's format:
// it shows no tray, touches no Wi-Fi, and the other side may as well be a computer.
// Languages without console texts keep the catalogue's.
std::optional<std::string_view> console_texts(std::string_view tag);

}  // namespace quillimar::cli
