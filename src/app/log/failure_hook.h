#pragma once
// The last line of a program that fails: "PANIC in {thread}: {what and where}".
#include <string>
#include <string_view>

namespace quillimar::app {

class LogFile;

// Where a failure happened (the call site of panic). Not std::source_location, which not
// every compiler this builds with provides.
struct SourceLocation {
  const char* file;
  unsigned line;
  const char* function;

  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) {
    return {file, line, function};
  }
};

// Installs, for the whole process, the handlers that write the PANIC line to the log: an
// uncaught exception or std::terminate on any thread, and fatal signals or hardware faults
// where the system lets a handler run. Call on the main thread.
void install_failure_hook(LogFile& log);

// Ends the program on a failure it cannot recover from, writing the PANIC line first.
[[noreturn]] void panic(std::string_view message, SourceLocation where = SourceLocation::current());

// "main" for the main thread, the thread's own name, or "a worker thread".
std::string failing_thread_name();

std::string panic_line(std::string_view thread, std::string_view message);
std::string describe_location(const SourceLocation& where);
// What std::terminate was called for: the uncaught exception's message, or a plain call.
std::string describe_termination();

}  // namespace quillimar::app
