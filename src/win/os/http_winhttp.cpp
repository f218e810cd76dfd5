#include <windows.h>
#include <winhttp.h>

#include <charconv>
#include <limits>

#include "win/os/update_system.h"
#include "win/os/windows_text.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
// Defined here for Windows SDK headers that lack the constant.
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace quillimar::desktop::update {
namespace {

// Closes its WinHTTP handle on destruction. Copying is deleted, since a copy would close the same
// handle again.
struct Handle {
  HINTERNET value = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (value != nullptr) WinHttpCloseHandle(value);
  }
};

// Call it straight after the WinHTTP call it judges: another Windows call in between may replace
// the thread's last error.
WinError result(bool ok) { return ok ? 0 : GetLastError(); }

class WinHttpSession : public HttpSession {
 public:
  WinError open(std::string_view agent, ProxyChoice proxy) override {
    // The automatic choice has WinHTTP find the proxy from system and user settings; the other
    // uses WinHTTP's own configured default.
    const DWORD access =
        proxy == ProxyChoice::automatic ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    session_.value = WinHttpOpen(win::os::wide(agent).c_str(), access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    return result(session_.value != nullptr);
  }

  void set_timeouts(const HttpTimeouts& t) override {
    WinHttpSetTimeouts(session_.value, t.resolve_ms, t.connect_ms, t.send_ms, t.receive_ms);
  }

  WinError connect(const std::string& host, std::uint16_t port) override {
    connection_.value = WinHttpConnect(session_.value, win::os::wide(host).c_str(), port, 0);
    return result(connection_.value != nullptr);
  }

  WinError open_request(const std::string& path) override {
    // WINHTTP_FLAG_SECURE makes the request use TLS whatever port connect() was given.
    request_.value = WinHttpOpenRequest(connection_.value, L"GET", win::os::wide(path).c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    return result(request_.value != nullptr);
  }

  WinError send(std::string_view headers) override {
    const std::wstring text = win::os::wide(headers);
    // The header length is in characters, not bytes. The zeros mean no body and no context value.
    return result(WinHttpSendRequest(request_.value, text.c_str(), static_cast<DWORD>(text.size()),
                                     WINHTTP_NO_REQUEST_DATA, 0, 0, 0));
  }

  WinError receive_response() override { return result(WinHttpReceiveResponse(request_.value, nullptr)); }

  std::uint32_t status_code() override {
    // The number flag makes WinHTTP write a DWORD instead of text. 0, which is no valid HTTP
    // status, stands for a failed query.
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return 0;
    return status;
  }

  // Read as text so a length past 32 bits is still seen as too big.
  std::uint64_t content_length() override {
    // Room for 31 digits and the null, while the largest 64-bit number has 20. A missing header
    // makes the query fail and gives 0.
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
      return 0;
    std::string digits;
    // Anything but a digit becomes '?', where from_chars stops. "12a" turns into "12?", the parse
    // ends before the end of the text, and the length is 0.
    for (const wchar_t* c = text; *c != 0; ++c) digits.push_back(*c >= L'0' && *c <= L'9' ? static_cast<char>(*c) : '?');
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // A number past 64 bits becomes the largest value, so it still compares as too big instead of
    // looking like an unknown length.
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    return error == std::errc{} && end == digits.data() + digits.size() ? length : 0;
  }

  Piece read(std::span<std::uint8_t> into) override {
    DWORD got = 0;
    // WinHTTP takes a 32-bit count, so a larger span is filled only in part; the caller goes by
    // the returned count.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), std::numeric_limits<DWORD>::max()));
    // Success with 0 bytes is WinHTTP's sign that the body has ended.
    if (!WinHttpReadData(request_.value, into.data(), want, &got)) return {GetLastError(), 0};
    return {0, got};
  }

  std::optional<std::string> message_for(WinError error) override { return system_message(error); }

 private:
  // Closed in reverse order: request, connection, session.
  Handle session_, connection_, request_;
};

}  // namespace

HttpResult winhttp_get(std::string_view address, std::uint64_t limit, const Progress& progress) {
  WinHttpSession session;
  return http_get(session, address, limit, progress);
}

}  // namespace quillimar::desktop::update
