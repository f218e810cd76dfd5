#pragma once
// Starting the program at sign-in, as the Settings screen switches it.
namespace quillimar::win {

class StartAtLogin {
 public:
  virtual ~StartAtLogin() = default;
  virtual bool is_on() = 0;
  // False when the system refused (the person turned the program off in the system's own list).
  virtual bool set(bool on) = 0;
};

}  // namespace quillimar::win
