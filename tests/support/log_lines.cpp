#include "support/log_lines.h"

#include <algorithm>

#include "core/anon/anon.h"
#include "core/bytes.h"

namespace quillimar::testing {

std::string LogLines::hide_network_name(std::string_view name) {
  static const Bytes salt(16, 0x5A);
  return anon::hide_network_name(salt, name);
}

bool LogLines::has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

bool LogLines::any_contains(const std::string& part) const {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string LogLines::all() const {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace quillimar::testing
