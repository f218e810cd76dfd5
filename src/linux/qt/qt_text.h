#pragma once
// Texts and paths between the program's UTF-8 and Qt's strings.
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace quillimar::linux_qt {

QString qstring(std::string_view utf8);
QString qstring(const std::u16string& utf16);
std::string utf8(const QString& text);
std::filesystem::path path_of(const QString& local_file);

}  // namespace quillimar::linux_qt
