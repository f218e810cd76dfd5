#include "desktop/updates/http.h"

#include <charconv>
#include <cstdio>

#include "core/text/utf8.h"
#include "quillimar/build_settings.h"

namespace quillimar::desktop::update {
namespace {

constexpr std::string_view https_prefix = "https://";
constexpr std::size_t read_piece_size = 64 * 1024;

std::string hresult_text(WinError error) {
  // Win32 codes become HRESULTs in the FACILITY_WIN32 range.
  const std::uint32_t hresult = error <= 0xFFFF ? 0x80070000u + error : error;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(hresult));
  return buffer;
}

}  // namespace

std::variant<HttpsAddress, std::string> parse_https_address(std::string_view address) {
  if (!address.starts_with(https_prefix)) return "not an https address: " + std::string(address);
  std::string_view rest = address.substr(https_prefix.size());
  const std::size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  HttpsAddress result;
  result.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    const std::string_view digits = host.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result.port);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
      return "bad port in " + std::string(address);
    host = host.substr(0, colon);
  }
  result.host = std::string(host);
  return result;
}

std::string user_agent() {
  return "Quillimar/" + std::string(build::app_version) + " (Windows; build " +
         std::to_string(build::build_number) + ")";
}

std::string windows_error_text(WinError error, const std::optional<std::string>& message) {
  const std::string code = hresult_text(error);
  if (message) {
    const std::string_view trimmed = text::trim_white_space(*message);
    if (!trimmed.empty()) return std::string(trimmed) + " (" + code + ")";
  }
  return "error " + code;
}

HttpResult http_get(HttpSession& session, std::string_view address, std::uint64_t limit, const Progress& progress) {
  const auto parsed = parse_https_address(address);
  if (const auto* error = std::get_if<std::string>(&parsed)) return HttpResult::failed(*error);
  const auto& [host, port, path] = std::get<HttpsAddress>(parsed);
  const std::string where(address);
  const auto error_text = [&](WinError error) { return windows_error_text(error, session.message_for(error)); };
  const auto call_failed = [&](std::string_view name, WinError error) {
    return HttpResult::failed(std::string(name) + " failed (" + error_text(error) + ")");
  };

  WinError error = session.open(user_agent(), ProxyChoice::automatic);
  if (error != 0) error = session.open(user_agent(), ProxyChoice::system_default);
  if (error != 0) return call_failed("WinHttpOpen", error);
  session.set_timeouts(HttpTimeouts{});
  if ((error = session.connect(host, port)) != 0) return call_failed("WinHttpConnect", error);
  if ((error = session.open_request(path)) != 0) return call_failed("WinHttpOpenRequest", error);
  if ((error = session.send("Cache-Control: no-cache\r\n")) != 0)
    return HttpResult::failed("sending the request: " + error_text(error));
  if ((error = session.receive_response()) != 0)
    return HttpResult::failed("waiting for " + host + ": " + error_text(error));

  if (const std::uint32_t status = session.status_code(); status != 200)
    return HttpResult::failed(where + " answered " + std::to_string(status));
  const std::uint64_t length = session.content_length();
  if (length > limit) return HttpResult::failed(where + " is too big (" + std::to_string(length) + " bytes)");

  Bytes body;
  Bytes piece(read_piece_size);
  for (;;) {
    const HttpSession::Piece got = session.read(piece);
    if (got.error != 0) return HttpResult::failed("downloading: " + error_text(got.error));
    if (got.size == 0) break;
    if (got.size > limit - body.size()) return HttpResult::failed(where + " is too big");
    body.insert(body.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got.size));
    if (progress) progress(body.size(), length);
  }
  if (length != 0 && body.size() != length)
    return HttpResult::failed("the download stopped at " + std::to_string(body.size()) + " of " +
                              std::to_string(length) + " bytes");
  return HttpResult::ok(std::move(body));
}

}  // namespace quillimar::desktop::update
