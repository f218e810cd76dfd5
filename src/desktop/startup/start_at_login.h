#pragma once
// Starting the program at sign-in, as the Settings screen switches it.
#include <optional>
#include <string>

namespace quillimar::desktop {

class StartAtLogin {
 public:
  virtual ~StartAtLogin() = default;
  virtual bool is_on() = 0;
  // Nothing when done; otherwise why not, for the person (the program turned off in the
  // system's own list, or the system's error).
  virtual std::optional<std::string> set(bool on) = 0;
};

}  // namespace quillimar::desktop
