#pragma once
// The tray icon's popup menu as a list of items; the Windows side only inserts them.
#include <string>
#include <vector>

#include "core/engine/types.h"

namespace quillimar::desktop {

struct MenuItem {
  int id = 0;  // 0 for a separator
  std::string text;
  bool enabled = true;
  bool is_default = false;
  bool separator() const { return id == 0; }
  bool operator==(const MenuItem&) const = default;
};

struct MenuFacts {
  bool update_ready = false;
  bool installing = false;
  bool packaged = false;
  bool has_messages = false;
  bool right_to_left = false;
};

std::vector<MenuItem> tray_menu(const engine::StatusSnapshot& status, const MenuFacts& facts);

}  // namespace quillimar::desktop
