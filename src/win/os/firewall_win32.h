#pragma once
// Windows Firewall through its COM objects, and the elevated copy that changes it.
#include <string>

#include "win/os/desktop_vocabulary.h"
#include "desktop/firewall/firewall.h"
#include "desktop/log_sink.h"

namespace quillimar::win::os {

firewall::FirewallState check_firewall_now();
// Starts the elevated copy and waits for it (at most a minute).
firewall::ChangeResult allow_through_firewall_now();
// The elevated copy's whole work; its exit code.
int change_firewall(const LogSink& log);

}  // namespace quillimar::win::os
