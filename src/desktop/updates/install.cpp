#include "desktop/updates/install.h"

#include "core/text/utf16.h"

namespace quillimar::desktop::update {

std::filesystem::path previous_program_path(const std::filesystem::path& program) {
  std::filesystem::path stem = program.stem();
  if (stem.empty()) stem = "Quillimar";
  return program.parent_path() / (stem.native() + std::filesystem::path(".old.exe").native());
}

std::optional<Failure> install_update(const std::filesystem::path& program, const std::filesystem::path& downloaded,
                                      UpdateSystem& system, const LogLine& log) {
  const std::filesystem::path previous = previous_program_path(program);
  system.remove_file(previous);
  if (StepError error = system.rename_file(program, previous))
    return FolderFailure{"renaming " + text::path_text(program) + ": " + *error};

  const auto put_back = [&] {
    system.remove_file(program);
    system.rename_file(previous, program);
  };
  if (StepError error = system.copy_file(downloaded, program)) {
    put_back();
    return FolderFailure{"copying the new version: " + *error};
  }
  if (StepError error = system.start_program(program, updated_argument)) {
    put_back();
    return FolderFailure{"starting the new version: " + *error};
  }
  log("Update: " + text::path_text(downloaded) + " checked and put in place; restarting");
  return std::nullopt;
}

void clean_up_after_update(const std::filesystem::path& program, const std::filesystem::path& update_folder,
                           UpdateSystem& system, Clock& clock, CleanUpLimits limits) {
  const std::filesystem::path previous = previous_program_path(program);
  for (int attempt = 1; attempt <= limits.attempts && system.exists(previous); ++attempt) {
    if (!system.remove_file(previous)) break;
    if (attempt < limits.attempts) clock.sleep(limits.pause);
  }
  system.remove_folder(update_folder);
}

}  // namespace quillimar::desktop::update
