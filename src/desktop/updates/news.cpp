#include "desktop/updates/news.h"

#include "core/overloaded.h"

namespace quillimar::desktop::update {
namespace {

std::string_view rejected_name(Rejected kind) {
  switch (kind) {
    case Rejected::size: return "Size";
    case Rejected::hash: return "Hash";
    case Rejected::signature: return "Signature";
  }
  return "Signature";
}

}  // namespace

std::string describe(const Failure& failure) {
  return std::visit(Overloaded{
                        [](const NetworkFailure& f) { return "Network(\"" + f.text + "\")"; },
                        [](Rejected kind) { return "Rejected(" + std::string(rejected_name(kind)) + ")"; },
                        [](const FolderFailure& f) { return "Folder(\"" + f.text + "\")"; },
                    },
                    failure);
}

std::string failure_log_line(const Failure& failure) { return "Update failed: " + describe(failure); }

std::string_view failure_text_key(const Failure& failure) {
  return std::visit(Overloaded{
                        [](const NetworkFailure&) { return std::string_view("win_update_failed_download"); },
                        [](Rejected) { return std::string_view("win_update_failed_check"); },
                        [](const FolderFailure&) { return std::string_view("win_update_failed_folder"); },
                    },
                    failure);
}

}  // namespace quillimar::desktop::update
