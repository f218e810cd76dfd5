#pragma once
#include <optional>

#include "cli/command.h"

namespace quillimar::cli {

// Takes "--language TAG" from the front of the arguments and sets the
// language of the program's texts (without it, the console's locale decides).
// Gives an exit code when the option is wrong.
std::optional<int> take_global_options(Args& args);

}  // namespace quillimar::cli
