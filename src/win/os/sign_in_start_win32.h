#pragma once
// Start at sign-in on Windows: the Run value in the registry, or the packaged startup task.
#include <memory>
#include <optional>

#include "win/os/desktop_vocabulary.h"
#include "desktop/startup/sign_in_start.h"

namespace quillimar::win::os {

std::unique_ptr<sign_in::StartupSystem> windows_startup_system();
// A packaged copy's activation kind; nothing when the system does not say.
std::optional<int> packaged_activation_kind();

}  // namespace quillimar::win::os
