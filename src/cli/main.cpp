#include <exception>

#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/os/console.h"
#include "cli/say.h"
#include "app/log/failure_hook.h"
#include "app/log/log_file.h"

int main(int argc, char** argv) {
  using namespace quillimar;
  cli::prepare_console();
  // A failure on any thread leaves its PANIC line in the log.
  app::install_failure_hook(app::process_log());
  try {
    return cli::run_command_line(cli::utf8_arguments(argc, argv));
  } catch (const std::exception& error) {
    return cli::complain(error.what(), cli::exit_failed);
  }
}
