#pragma once
// Whether ufw keeps its firewall on. Read without privileges: ufw's own setting in
// /etc/ufw/ufw.conf (ENABLED=yes turns it on at every boot, `ufw enable` writes it). The
// kernel's rules themselves are readable only by root, so a firewall someone stopped by hand
// still counts as on until the setting says otherwise.
#include <filesystem>
#include <string_view>

namespace quillimar::linux_desktop::network {

inline const std::filesystem::path ufw_settings_file = "/etc/ufw/ufw.conf";

// ENABLED=yes in the text of ufw.conf, read as ufw's start-up script reads it.
bool ufw_enabled_in(std::string_view settings);
// False when the file is missing (no ufw) or unreadable.
bool ufw_active(const std::filesystem::path& settings_file = ufw_settings_file);

}  // namespace quillimar::linux_desktop::network
