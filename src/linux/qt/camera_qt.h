#pragma once
// The cameras through Qt Multimedia, behind the camera loop's interface. Qt's camera objects
// live on the UI thread; the camera thread asks for what it needs there and takes the newest
// frame, kept as BGRA.
#include <memory>

#include "desktop/camera/camera.h"

namespace quillimar::linux_qt {

std::unique_ptr<desktop::camera::CameraSystem> qt_cameras();

// The reason for a camera error, for the person.
std::string describe_camera_error(std::uint32_t code);

}  // namespace quillimar::linux_qt
