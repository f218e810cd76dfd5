#include "linux/qt/modal.h"

#include <QFileDialog>

#include "core/i18n/i18n.h"
#include "linux/qt/main_window.h"
#include "linux/qt/qt_text.h"
#include "linux/qt/qt_toolkit.h"

namespace quillimar::linux_qt {

namespace {

using desktop::PickKind;

std::vector<std::filesystem::path> pick(const desktop::after::PickFiles& request, QWidget* owner) {
  QFileDialog dialog(owner, qstring(request.title));
  switch (request.kind) {
    case PickKind::files: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case PickKind::folders:
    case PickKind::download_folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
    case PickKind::picture:
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setNameFilter(qstring(i18n::text_for("win_pictures")) +
                           QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.heic *.tif *.tiff)"));
      break;
  }
  if (request.start_folder) dialog.setDirectory(QFile::decodeName(request.start_folder->c_str()));
  std::vector<std::filesystem::path> paths;
  if (dialog.exec() != QDialog::Accepted) return paths;
  for (const QString& chosen : dialog.selectedFiles()) paths.push_back(path_of(chosen));
  return paths;
}

}  // namespace

std::optional<desktop::UiEvent> run_modal(const desktop::AfterAction& action, QtToolkit& toolkit) {
  if (const auto* menu = std::get_if<desktop::after::PopupMenu>(&action)) {
    toolkit.fill_tray_menu(menu->items);
    return std::nullopt;
  }
  if (const auto* request = std::get_if<desktop::after::PickFiles>(&action)) {
    QWidget* owner = toolkit.main_window_visible() ? toolkit.window() : nullptr;
    return desktop::ui_event::Picked{request->kind, pick(*request, owner)};
  }
  return std::nullopt;
}

}  // namespace quillimar::linux_qt
