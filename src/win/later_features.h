#pragma once
// Features that later work fills in. Until then each place only writes a log line saying so.
#include <functional>
#include <string>
#include <string_view>

namespace quillimar::win {

using LogSink = std::function<void(std::string)>;

void open_qr_code_screen(const LogSink& log);
// code: a code link from the command line to try, when given.
void open_scan_screen(const LogSink& log, std::string_view code = {});
// The elevated firewall change; gives the process's exit code.
int change_firewall(const LogSink& log);

}  // namespace quillimar::win
