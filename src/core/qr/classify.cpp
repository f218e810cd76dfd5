#include "core/qr/classify.h"

#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"

namespace quillimar::qr {

ScannedKind classify_scanned_text(std::string_view text) {
  if (read_typed_code(text)) return ScannedKind::TypedCode;
  if (parse_code_link(text)) return ScannedKind::CodeLink;
  return ScannedKind::NotOurs;
}

std::optional<UsableCode> usable_code_from_text(std::string_view text) {
  if (auto info = parse_code_link(text)) return UsableCode{std::move(*info), std::nullopt};
  // A broken link is nothing, never a typed code made of its letters.
  std::optional<std::string> code = read_typed_code(text);
  if (!code) return std::nullopt;
  CodeInfo info = code_info_from_typed_code(*code);
  return UsableCode{std::move(info), std::move(*code)};
}

}  // namespace quillimar::qr
