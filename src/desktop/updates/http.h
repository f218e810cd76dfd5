#pragma once
// One HTTPS GET with a size limit, for latest.json and the program file. The rules and every
// text live here; the system's HTTP library sits behind HttpSession (WinHTTP on Windows).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/bytes.h"

namespace quillimar::desktop::update {

struct HttpsAddress {
  std::string host;
  std::uint16_t port = 443;
  std::string path;
  bool operator==(const HttpsAddress&) const = default;
};
// The host, port and path of an https address, or the error text.
std::variant<HttpsAddress, std::string> parse_https_address(std::string_view address);

// Bytes so far and the announced length (0 when the server announced none).
using Progress = std::function<void(std::uint64_t so_far, std::uint64_t content_length)>;

struct HttpResult {
  std::optional<Bytes> body;
  std::string error;  // when there is no body

  static HttpResult ok(Bytes body) { return {std::move(body), {}}; }
  static HttpResult failed(std::string error) { return {std::nullopt, std::move(error)}; }
};

// http_get(address, size limit, progress): the body, or an error text.
using HttpGet = std::function<HttpResult(std::string_view address, std::uint64_t limit, const Progress& progress)>;

// "Quillimar/1.0 (Windows; build 5)"
std::string user_agent();

struct HttpTimeouts {
  int resolve_ms = 15'000;
  int connect_ms = 15'000;
  int send_ms = 15'000;
  int receive_ms = 30'000;
};

enum class ProxyChoice { automatic, system_default };

// A Windows error code; 0 is success.
using WinError = std::uint32_t;

// The steps of one request through the system's HTTP library; each gives 0 or the error.
class HttpSession {
 public:
  virtual ~HttpSession() = default;
  virtual WinError open(std::string_view user_agent, ProxyChoice proxy) = 0;
  virtual void set_timeouts(const HttpTimeouts& timeouts) = 0;
  virtual WinError connect(const std::string& host, std::uint16_t port) = 0;
  virtual WinError open_request(const std::string& path) = 0;
  virtual WinError send(std::string_view headers) = 0;
  virtual WinError receive_response() = 0;
  // 0 when it cannot be read.
  virtual std::uint32_t status_code() = 0;
  // 0 when absent.
  virtual std::uint64_t content_length() = 0;
  struct Piece {
    WinError error = 0;
    std::size_t size = 0;  // 0: the body has ended
  };
  virtual Piece read(std::span<std::uint8_t> into) = 0;
  // The system's message for the error, or nothing when it has none.
  virtual std::optional<std::string> message_for(WinError error) = 0;
};

// The system's message (white space trimmed) and the error as an HRESULT, "(0x80072efd)";
// "error 0x80072efd" when there is no message.
std::string windows_error_text(WinError error, const std::optional<std::string>& message);

HttpResult http_get(HttpSession& session, std::string_view address, std::uint64_t limit, const Progress& progress);

}  // namespace quillimar::desktop::update
