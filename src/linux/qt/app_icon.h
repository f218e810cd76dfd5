#pragma once
// The program's icon: the installed theme's, else the same tile drawn here (two arrows passing
// on a blue tile).
#include <QIcon>
#include <QImage>

#include <string_view>

#include "quillimar/build_settings.h"

namespace quillimar::linux_qt {

// The installed theme names it by the application id.
inline constexpr std::string_view icon_name = build::app_id;

QIcon program_icon();
QImage drawn_icon(int size);

}  // namespace quillimar::linux_qt
