#pragma once
// What the progress window shows for a running transfer, and when it is done.
#include <string>

#include "core/engine/types.h"

namespace quillimar::desktop {

inline constexpr int progress_bar_full = 1000;

struct ProgressView {
  std::string title;
  std::string file_line;
  int bar = 0;  // 0 to 1000
  std::string bytes_line;
  bool cancel_shown = true;
  bool operator==(const ProgressView&) const = default;
};

ProgressView progress_view(const engine::TransferStatus& transfer);
// The last view turned into "Done." with a full bar, no bytes line and no Cancel.
ProgressView done_view(ProgressView last);

}  // namespace quillimar::desktop
