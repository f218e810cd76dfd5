#pragma once
// Which Home screen controls show and what they say, from one status snapshot.
#include <string>
#include <vector>

#include "core/engine/types.h"
#include "desktop/edition.h"

namespace quillimar::desktop {

struct ControlView {
  int id = 0;
  bool shown = true;
  std::string text;
  bool operator==(const ControlView&) const = default;
};

// Every Home control in creation (and tab) order. language_name: the native name of the
// language in use.
std::vector<ControlView> home_view(const engine::StatusSnapshot& status, const std::string& language_name,
                                   Edition edition = Edition::windows);

// The native name of the language in use; "English" for a tag not in the table.
std::string language_button_text(std::string_view tag);

// A new layout is needed only when what shows changed: the phase, the queue's emptiness or
// the paused flag.
bool home_needs_layout(const engine::StatusSnapshot& before, const engine::StatusSnapshot& now);

}  // namespace quillimar::desktop
