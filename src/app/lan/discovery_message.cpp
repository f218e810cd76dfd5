/*
 * Makes and reads discovery datagrams as words parted by single spaces: a request is word,
 * version, nonce and tag, and an answer has the port before its tag. Readers check the form first
 * and the costlier keyed tag last. Reading a request does not check its tag, so request_is_for
 * must follow, while read_here_answer does both.
 */
#include "app/lan/discovery_message.h"

#include <charconv>
#include <vector>

#include "core/crypto/crypto.h"

namespace quillimar::app::lan {

namespace {

constexpr std::string_view request_word = "QUILLIMAR-FIND";
constexpr std::string_view answer_word = "QUILLIMAR-HERE";
constexpr std::string_view version = "1";
constexpr std::size_t nonce_digits = 32;
constexpr std::size_t tag_bytes = 16;

// The tag is the first 16 of the 32 HMAC bytes, written as 32 hex digits. The label goes into the
// hash, so a request's tag can't be sent back as an answer's.
std::string keyed_tag(ByteView code_secret, std::string_view label, std::string_view nonce,
                      std::string_view port = {}) {
  const crypto::Digest digest = crypto::hmac_sha256(code_secret, {as_bytes(label), as_bytes(nonce), as_bytes(port)});
  return crypto::hex(ByteView(digest.data(), tag_bytes));
}

std::vector<std::string_view> words_of(std::string_view datagram) {
  std::vector<std::string_view> words;
  // Six words are one more than the longest message has, so a longer datagram fails the callers'
  // exact count without being split to its end. Two spaces in a row give an empty word.
  while (!datagram.empty() && words.size() < 6) {
    const std::size_t space = datagram.find(' ');
    words.push_back(datagram.substr(0, space));
    if (space == std::string_view::npos) break;
    datagram.remove_prefix(space + 1);
  }
  return words;
}

bool is_hex(std::string_view text, std::size_t digits) {
  return text.size() == digits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool same_tag(std::string_view given, const std::string& expected) {
  return given.size() == expected.size() && crypto::equal_in_constant_time(as_bytes(given), as_bytes(expected));
}

}  // namespace

std::string make_find_request(ByteView code_secret, std::string_view nonce) {
  return std::string(request_word) + " " + std::string(version) + " " + std::string(nonce) + " " +
         keyed_tag(code_secret, "find|", nonce);
}

std::optional<FindRequest> read_find_request(std::string_view datagram) {
  const auto words = words_of(datagram);
  if (words.size() != 4 || words[0] != request_word || words[1] != version) return std::nullopt;
  if (!is_hex(words[2], nonce_digits) || !is_hex(words[3], tag_bytes * 2)) return std::nullopt;
  return FindRequest{std::string(words[2]), std::string(words[3])};
}

bool request_is_for(const FindRequest& request, ByteView code_secret) {
  return same_tag(request.tag, keyed_tag(code_secret, "find|", request.nonce));
}

std::string make_here_answer(ByteView code_secret, std::string_view nonce, std::uint16_t port) {
  const std::string port_text = std::to_string(port);
  return std::string(answer_word) + " " + std::string(version) + " " + std::string(nonce) + " " + port_text + " " +
         keyed_tag(code_secret, "here|", nonce, port_text);
}

std::optional<std::uint16_t> read_here_answer(std::string_view datagram, ByteView code_secret,
                                              std::string_view nonce) {
  const auto words = words_of(datagram);
  // The nonce must be the asker's own, which ties the answer to this search.
  if (words.size() != 5 || words[0] != answer_word || words[1] != version || words[2] != nonce) return std::nullopt;
  std::uint16_t port = 0;
  const std::string_view port_text = words[3];
  const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // Only the plain decimal form passes: "80x" stops before the end, "70000" overflows 16 bits, and
  // "080" differs from the number written back.
  if (error != std::errc() || end != port_text.data() + port_text.size() || port == 0 ||
      port_text != std::to_string(port)) {
    return std::nullopt;
  }
  // The tag covers the port text, so an answer whose port was changed on the way is refused.
  if (!same_tag(words[4], keyed_tag(code_secret, "here|", nonce, port_text))) return std::nullopt;
  return port;
}

}  // namespace quillimar::app::lan
