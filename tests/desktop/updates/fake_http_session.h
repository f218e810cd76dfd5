#pragma once
// A scripted HTTP library: serves one body in pieces, or fails at a named step.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "desktop/updates/http.h"

namespace quillimar::desktop::update::testing {

class FakeHttpSession : public HttpSession {
 public:
  // Step names: "open" (both proxy choices), "open automatic", "connect", "request", "send",
  // "receive", "read".
  std::map<std::string, WinError> errors;
  std::uint32_t status = 200;
  std::uint64_t announced_length = 0;
  std::string body;
  std::size_t piece_size = 1000;

  std::vector<std::string> calls;
  std::string host, path;
  std::uint16_t port = 0;
  HttpTimeouts timeouts{0, 0, 0, 0};

  // The body with its true length announced.
  static FakeHttpSession serving(std::string body) {
    FakeHttpSession s;
    s.announced_length = body.size();
    s.body = std::move(body);
    return s;
  }

  WinError open(std::string_view agent, ProxyChoice proxy) override {
    calls.push_back(std::string("open ") + (proxy == ProxyChoice::automatic ? "automatic" : "default") + " " +
                    std::string(agent));
    if (proxy == ProxyChoice::automatic && errors.count("open automatic")) return errors["open automatic"];
    return error_at("open");
  }
  void set_timeouts(const HttpTimeouts& t) override { timeouts = t; }
  WinError connect(const std::string& h, std::uint16_t p) override {
    host = h;
    port = p;
    return error_at("connect");
  }
  WinError open_request(const std::string& p) override {
    path = p;
    return error_at("request");
  }
  WinError send(std::string_view headers) override {
    calls.push_back("send " + std::string(headers));
    return error_at("send");
  }
  WinError receive_response() override { return error_at("receive"); }
  std::uint32_t status_code() override { return status; }
  std::uint64_t content_length() override { return announced_length; }
  Piece read(std::span<std::uint8_t> into) override {
    if (sent_ == body.size() && errors.count("read")) return {errors["read"], 0};
    const std::size_t n = std::min({piece_size, into.size(), body.size() - sent_});
    std::memcpy(into.data(), body.data() + sent_, n);
    sent_ += n;
    return {0, n};
  }
  std::optional<std::string> message_for(WinError error) override {
    if (error == 12029) return "A connection with the server could not be established\r\n";
    return std::nullopt;
  }

 private:
  WinError error_at(const std::string& step) { return errors.count(step) ? errors[step] : 0; }
  std::size_t sent_ = 0;
};

}  // namespace quillimar::desktop::update::testing
