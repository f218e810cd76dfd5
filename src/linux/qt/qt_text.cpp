#include "linux/qt/qt_text.h"

#include <QFile>

namespace quillimar::linux_qt {

QString qstring(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString qstring(const std::u16string& utf16) {
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

std::string utf8(const QString& text) { return text.toStdString(); }

// The file system's own bytes, whatever the locale makes of them.
std::filesystem::path path_of(const QString& local_file) {
  const QByteArray bytes = QFile::encodeName(local_file);
  return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace quillimar::linux_qt
