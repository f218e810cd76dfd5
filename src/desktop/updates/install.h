#pragma once
// Putting a downloaded program in place of the running one, and tidying up after the restart.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "desktop/updates/news.h"
#include "desktop/updates/system.h"

namespace quillimar::desktop::update {

inline constexpr std::string_view updated_argument = "--updated";

// Beside the program: its name without extension (or "Quillimar") and ".old.exe".
std::filesystem::path previous_program_path(const std::filesystem::path& program);

using LogLine = std::function<void(std::string_view line)>;

// Moves the running program aside, copies the download in its place and starts it with
// "--updated". On a failure after the move the program file is put back, so the running
// copy stays as it was. Nothing on success: the caller then quits.
std::optional<Failure> install_update(const std::filesystem::path& program, const std::filesystem::path& downloaded,
                                      UpdateSystem& system, const LogLine& log);

struct CleanUpLimits {
  int attempts = 60;
  std::chrono::milliseconds pause{500};
};

// Run by the new copy: deletes the previous program file (the old copy may still be
// closing) and the update folder.
void clean_up_after_update(const std::filesystem::path& program, const std::filesystem::path& update_folder,
                           UpdateSystem& system, Clock& clock, CleanUpLimits limits = {});

}  // namespace quillimar::desktop::update
