/*
 * Runs the tray menu and the file dialogs, which block in message loops of their own until the
 * user is done. run_modal() picks the one the action asks for and turns the outcome into a UiEvent
 * for the caller. Nothing here changes the program's state.
 */
#include "win/os/modal.h"

#include <shobjidl.h>

#include "core/i18n/i18n.h"
#include "win/os/windows_text.h"

namespace quillimar::win::os {

namespace {

// Builds a native menu, shows it at the given screen position and returns the chosen item's id, or
// 0 if it was dismissed.
int track_menu(const after::PopupMenu& menu, HWND tray) {
  HMENU popup = CreatePopupMenu();
  std::vector<std::wstring> labels;
  labels.reserve(menu.items.size());
  UINT position = 0;
  for (const auto& item : menu.items) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    // A separator keeps its zeroed id and text and takes up a position like the other items.
    if (item.separator()) {
      info.fType = MFT_SEPARATOR;
    } else {
      labels.push_back(wide(item.text));
      info.fType = MFT_STRING;
      info.wID = static_cast<UINT>(item.id);
      // The menu info points into the string held by labels, which must still be alive when the
      // item is inserted.
      info.dwTypeData = labels.back().data();
      info.fState = (item.enabled ? 0 : MFS_DISABLED | MFS_GRAYED) | (item.is_default ? MFS_DEFAULT : 0);
    }
    InsertMenuItemW(popup, position++, TRUE, &info);
  }
  // Without this, a menu opened from a tray icon stays up when the user clicks elsewhere.
  SetForegroundWindow(tray);
  // TPM_RETURNCMD hands the choice back as the return value, and TPM_NONOTIFY keeps menu messages
  // from the tray window.
  UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON;
  if (menu.right_to_left) flags |= TPM_LAYOUTRTL;
  const int chosen = TrackPopupMenu(popup, flags, menu.x, menu.y, 0, tray, nullptr);
  // An empty message makes the tray window's thread switch tasks, which Windows needs for the next
  // tray menu to open and close properly.
  PostMessageW(tray, WM_NULL, 0, 0);
  DestroyMenu(popup);
  return chosen;
}

// Gives nothing for an item with no file system path. The shell allocates the name, so it is freed
// here once copied.
std::optional<std::filesystem::path> item_path(IShellItem* item) {
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  std::filesystem::path path(name);
  CoTaskMemFree(name);
  return path;
}

std::vector<std::filesystem::path> pick(const after::PickFiles& request, HWND tray) {
  // Indexed by the numeric value of request.kind, so the rows must keep the order of PickKind, and
  // those with multiple selection must agree with many below.
  constexpr FILEOPENDIALOGOPTIONS options[] = {
      FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST,
      FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT | FOS_PATHMUSTEXIST,
      FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST,
      FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST};
  std::vector<std::filesystem::path> paths;
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) return paths;
  FILEOPENDIALOGOPTIONS current = 0;
  dialog->GetOptions(&current);
  // Adds to the dialog's default options instead of replacing them.
  dialog->SetOptions(current | options[static_cast<int>(request.kind)]);
  dialog->SetTitle(wide(request.title).c_str());
  const std::wstring pictures = wide(i18n::text_for("win_pictures"));
  const COMDLG_FILTERSPEC picture_types[] = {
      {pictures.c_str(), L"*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.webp;*.heic;*.tif;*.tiff"}};
  if (request.kind == PickKind::picture) dialog->SetFileTypes(1, picture_types);
  if (request.start_folder) {
    IShellItem* folder = nullptr;
    // If the start folder can't be opened, the dialog still appears, in the place it chooses
    // itself.
    if (SUCCEEDED(SHCreateItemFromParsingName(request.start_folder->c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
      dialog->SetFolder(folder);
      // Drops only our reference; the dialog keeps its own.
      folder->Release();
    }
  }
  HWND owner = request.owner != 0 ? reinterpret_cast<HWND>(request.owner) : tray;
  // Cancelling counts as a failure here, so the caller gets an empty list.
  if (SUCCEEDED(dialog->Show(owner))) {
    const bool many = request.kind == PickKind::files || request.kind == PickKind::folders;
    if (many) {
      IShellItemArray* results = nullptr;
      DWORD count = 0;
      if (SUCCEEDED(dialog->GetResults(&results)) && SUCCEEDED(results->GetCount(&count))) {
        for (DWORD i = 0; i < count; ++i) {
          IShellItem* item = nullptr;
          if (FAILED(results->GetItemAt(i, &item))) continue;
          if (auto path = item_path(item)) paths.push_back(*path);
          item->Release();
        }
      }
      // Outside the inner test, because GetCount can fail after GetResults has handed over a
      // reference.
      if (results != nullptr) results->Release();
    } else {
      IShellItem* item = nullptr;
      if (SUCCEEDED(dialog->GetResult(&item))) {
        if (auto path = item_path(item)) paths.push_back(*path);
        item->Release();
      }
    }
  }
  dialog->Release();
  return paths;
}

}  // namespace

// A dismissed menu or cancelled dialog still yields an event, with id 0 or no paths. Other actions
// yield nothing.
std::optional<UiEvent> run_modal(const AfterAction& action, HWND tray) {
  if (const auto* menu = std::get_if<after::PopupMenu>(&action)) return ui_event::MenuChosen{track_menu(*menu, tray)};
  if (const auto* request = std::get_if<after::PickFiles>(&action))
    return ui_event::Picked{request->kind, pick(*request, tray)};
  return std::nullopt;
}

}  // namespace quillimar::win::os
