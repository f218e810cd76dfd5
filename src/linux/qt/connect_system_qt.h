#pragma once
#include <memory>

#include "desktop/screens/connect_screens.h"

namespace quillimar::linux_qt {

// The camera and picture threads behind the connect screens. There is no Windows Firewall to
// check here: the shared layer asks for no check on Linux.
std::shared_ptr<desktop::ConnectSystem> qt_connect_system();

}  // namespace quillimar::linux_qt
