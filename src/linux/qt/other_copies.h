#pragma once
// Whether a copy of this program runs besides this one, for any person on this computer.
// A copy of another person's is beyond this copy's single-instance lock, yet shares the
// computer's Wi-Fi.

namespace quillimar::linux_qt {

bool another_copy_running();

}  // namespace quillimar::linux_qt
