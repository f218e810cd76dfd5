#pragma once
// Shows a file in the desktop's file manager with the file selected, through its D-Bus
// service (org.freedesktop.FileManager1); where none answers, the folder opens instead.
#include <QObject>

#include <filesystem>
#include <functional>

namespace quillimar::linux_qt {

// `open_folder` is called with the file's folder when no file manager takes the call. The
// name's bytes go as they are, UTF-8 or not.
void show_in_file_manager(const std::filesystem::path& file,
                          std::function<void(const std::filesystem::path& folder)> open_folder, QObject* owner);

}  // namespace quillimar::linux_qt
