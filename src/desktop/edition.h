#pragma once

namespace quillimar::desktop {

// The desktop edition that runs: where the two differ, the decision reads this.
enum class Edition { windows, linux_desktop };

}  // namespace quillimar::desktop
