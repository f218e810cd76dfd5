#include "desktop/updates/manifest.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "core/crypto/crypto.h"
#include "core/text/utf8.h"
#include "quillimar/build_settings.h"

namespace quillimar::desktop::update {
namespace {

using Json = nlohmann::json;

constexpr std::string_view https_prefix = "https://";

// Whole numbers only: the reader would otherwise round 6.5 or wrap -1.
template <class Number>
Number whole_number(const Json& object, const char* key) {
  const Json& value = object.at(key);
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<Number>::max())
    throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number from 0 to " +
                                std::to_string(std::numeric_limits<Number>::max()));
  return value.get<Number>();
}

bool has_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Step step = text::step_utf8(text, at);
    if (!step.code_point || text::is_white_space(*step.code_point)) return true;
    at += step.length;
  }
  return false;
}

bool is_hex_of_length(std::string_view text, std::size_t digits) {
  return text.size() == digits && crypto::unhex(text).has_value();
}

}  // namespace

std::string manifest_address(std::string_view web_host) {
  return std::string(https_prefix) + std::string(web_host) + "/windows/latest.json";
}

std::variant<Manifest, std::string> read_manifest(std::string_view body) {
  try {
    const Json json = Json::parse(body);
    Manifest m;
    m.version = json.at("version").get<std::string>();
    m.build = whole_number<std::uint32_t>(json, "build");
    m.url = json.at("url").get<std::string>();
    m.size = whole_number<std::uint64_t>(json, "size");
    m.sha256 = json.at("sha256").get<std::string>();
    m.signature = json.at("signature").get<std::string>();
    return m;
  } catch (const Json::exception& e) {
    return std::string(e.what());
  } catch (const std::invalid_argument& e) {
    return std::string(e.what());
  }
}

std::string manifest_problem(const Manifest& m) {
  if (m.url.size() < 8 || !m.url.starts_with(https_prefix) || has_white_space(m.url))
    return "latest.json has an unusable download address: " + m.url;
  if (m.size < 1 || m.size > program_limit) return "latest.json has an unusable size: " + std::to_string(m.size);
  if (!is_hex_of_length(m.sha256, 64)) return "latest.json has an unusable sha256";
  if (!is_hex_of_length(m.signature, 128)) return "latest.json has an unusable signature";
  return {};
}

UpdateNews check_manifest(std::string_view body) {
  auto read = read_manifest(body);
  if (auto* error = std::get_if<std::string>(&read)) return CheckFailed{std::move(*error)};
  auto& manifest = std::get<Manifest>(read);
  if (std::string problem = manifest_problem(manifest); !problem.empty()) return CheckFailed{std::move(problem)};
  if (manifest.build <= static_cast<std::uint32_t>(build::build_number)) return CheckFinished{};
  return CheckFinished{std::move(manifest)};
}

UpdateNews check_for_update(const HttpGet& http_get, std::string_view web_host, std::string_view update_key_hex) {
  if (update_key_hex.empty()) return CheckFailed{"this build has no update-signing key"};
  const HttpResult got = http_get(manifest_address(web_host), manifest_limit, {});
  if (!got.body) return CheckFailed{got.error};
  return check_manifest(as_text(*got.body));
}

}  // namespace quillimar::desktop::update
