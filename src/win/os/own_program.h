#pragma once
// The running program's own file: what the firewall rule, the Run value and the update name.
#include <filesystem>

namespace quillimar::win::os {

std::filesystem::path own_program_path();

}  // namespace quillimar::win::os
