#pragma once
// Shows a file in the desktop's file manager with the file selected, through its D-Bus
// service (org.freedesktop.FileManager1); where none answers, the folder opens instead.
#include <QObject>
#include <QString>

#include <functional>

namespace quillimar::linux_qt {

// `open_folder` is called with the file's folder when no file manager takes the call.
void show_in_file_manager(const QString& file, std::function<void(const QString& folder)> open_folder,
                          QObject* owner);

}  // namespace quillimar::linux_qt
