#include "win/wifi/profile_xml.h"

#include "core/text/utf8.h"

namespace quillimar::win::wifi {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Below 0x20, XML 1.0 allows just tab, line feed and carriage return.
bool xml_can_hold(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

void append_hex(std::string& out, unsigned char byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

}  // namespace

// Bytes that don't decode and characters XML can't hold both become U+FFFD, so odd input never
// makes this fail.
std::string xml_representable(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const text::Utf8Step step = text::step_utf8(text, at);
    const char32_t c = step.code_point.value_or(replacement_character);
    text::append_utf8(out, xml_can_hold(c) ? c : replacement_character);
    at += step.length;
  }
  return out;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // A bare carriage return would be read back as a line feed, since XML parsers normalise line
      // ends.
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string profile_name_for(std::string_view network_name) {
  return std::string(our_profile_prefix) + xml_representable(network_name);
}

// The hex keeps the network name's exact bytes, while the readable name may contain replacements.
// For "A&B" the hex is 412642 and the name is written as A&amp;B.
std::string profile_xml(std::string_view network_name, std::string_view passphrase) {
  std::string ssid_hex;
  for (const char c : network_name) append_hex(ssid_hex, static_cast<unsigned char>(c));
  const std::string name = xml_escape(xml_representable(network_name));
  std::string xml;
  xml += "<?xml version=\"1.0\"?>\n";
  xml += "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n";
  xml += "  <name>" + xml_escape(profile_name_for(network_name)) + "</name>\n";
  xml += "  <SSIDConfig><SSID><hex>" + ssid_hex + "</hex><name>" + name + "</name></SSID></SSIDConfig>\n";
  xml += "  <connectionType>ESS</connectionType>\n";
  xml += "  <connectionMode>manual</connectionMode>\n";
  xml += "  <MSM><security>\n";
  xml += "    <authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
         "<useOneX>false</useOneX></authEncryption>\n";
  xml += "    <sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>" +
         xml_escape(xml_representable(passphrase)) + "</keyMaterial></sharedKey>\n";
  xml += "  </security></MSM>\n";
  xml += "</WLANProfile>";
  return xml;
}

}  // namespace quillimar::win::wifi
