#pragma once
// The threads behind the connect screens, on Windows.
#include <memory>

#include "win/os/desktop_vocabulary.h"
#include "desktop/screens/connect_screens.h"

namespace quillimar::win::os {

std::shared_ptr<ConnectSystem> windows_connect_system();
// The camera classes of the Windows runtime (call from a thread in the multi-threaded apartment).
std::unique_ptr<camera::CameraSystem> system_cameras();

}  // namespace quillimar::win::os
