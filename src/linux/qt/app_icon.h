#pragma once
// The program's icon: the installed theme's, else the same tile drawn here (two arrows passing
// on a blue tile).
#include <QIcon>
#include <QImage>

namespace quillimar::linux_qt {

inline constexpr const char* icon_name = "quillimar-desktop";

QIcon program_icon();
QImage drawn_icon(int size);

}  // namespace quillimar::linux_qt
