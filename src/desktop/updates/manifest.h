#pragma once
// latest.json: reading it, checking its members, and the check for a newer build.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/updates/http.h"
#include "desktop/updates/news.h"

namespace quillimar::desktop::update {

inline constexpr std::uint64_t manifest_limit = 65'536;
inline constexpr std::uint64_t program_limit = 67'108'864;

// "https://{host}/windows/latest.json"
std::string manifest_address(std::string_view web_host);

// The six members, or the JSON reader's error text.
std::variant<Manifest, std::string> read_manifest(std::string_view body);

// The first unusable member's text, in the order url, size, sha256, signature; empty when
// every member is usable.
std::string manifest_problem(const Manifest& manifest);

// CheckFinished (with the manifest when its build is newer than this one) or CheckFailed.
UpdateNews check_manifest(std::string_view body);

// Fetches latest.json from the maker's web host and checks it. Without an update-signing key
// nothing could ever be installed, so the check says so instead of fetching.
UpdateNews check_for_update(const HttpGet& http_get, std::string_view web_host, std::string_view update_key_hex);

}  // namespace quillimar::desktop::update
