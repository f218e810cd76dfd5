#pragma once
// The WLAN profile this PC gives Windows for the phone's network.
#include <string>
#include <string_view>

namespace quillimar::win::wifi {

// "Quillimar " and the network name: the mark of every profile this PC writes.
inline constexpr std::string_view our_profile_prefix = "Quillimar ";

// The text as an XML document can carry it: invalid UTF-8 and the characters XML 1.0 cannot
// hold at all become U+FFFD. Names and passphrases pass through this before they are used.
std::string xml_representable(std::string_view text);

// "&" first, then "<", ">", the double quote and the apostrophe as entities; a carriage
// return as a character reference, so that it reads back as itself.
std::string xml_escape(std::string_view text);

// The profile's name for the phone's network (as Windows will read it back from the XML).
std::string profile_name_for(std::string_view network_name);

// The profile document: the SSID's bytes as hexadecimal (exactly as given), its name, the
// passphrase, WPA2-Personal with AES, connected by hand.
std::string profile_xml(std::string_view network_name, std::string_view passphrase);

}  // namespace quillimar::win::wifi
