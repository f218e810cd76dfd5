#pragma once

namespace quillimar::testing {

// True when the Windows build runs under Wine.
bool running_under_wine();

}  // namespace quillimar::testing
