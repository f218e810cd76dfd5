#pragma once
// The file and process steps of downloading, installing and cleaning up, one call each, so
// tests can make any of them fail. Errors come back as the system's text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace quillimar::desktop::update {

// Nothing when the step worked, else the system's error text.
using StepError = std::optional<std::string>;

class UpdateSystem {
 public:
  virtual ~UpdateSystem() = default;
  virtual bool exists(const std::filesystem::path& file) = 0;
  virtual StepError write_file(const std::filesystem::path& file, ByteView bytes) = 0;
  virtual StepError remove_file(const std::filesystem::path& file) = 0;
  // Fails when something is already at `to`.
  virtual StepError rename_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual StepError copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Creates the folder with its parents; a failure shows later, when a file is written.
  virtual void create_folders(const std::filesystem::path& folder);
  // Removes the folder with everything in it, as far as it can.
  virtual void remove_folder(const std::filesystem::path& folder);
  // Starts the program with one argument and does not wait for it.
  virtual StepError start_program(const std::filesystem::path& program, std::string_view argument) = 0;
};

}  // namespace quillimar::desktop::update
