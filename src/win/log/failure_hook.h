#pragma once
// The last line of a program that fails: "PANIC in {thread}: {what and where}".
#include <source_location>
#include <string>
#include <string_view>

namespace quillimar::win {

class LogFile;

// Installs, for the whole process, the handlers that write the PANIC line to the log: an
// uncaught exception or std::terminate on any thread, and fatal signals or hardware faults
// where the system lets a handler run. Call on the main thread.
void install_failure_hook(LogFile& log);

// Ends the program on a failure it cannot recover from, writing the PANIC line first.
[[noreturn]] void panic(std::string_view message, std::source_location where = std::source_location::current());

// "main" for the main thread, the thread's own name, or "a worker thread".
std::string failing_thread_name();

std::string panic_line(std::string_view thread, std::string_view message);
std::string describe_location(const std::source_location& where);
// What std::terminate was called for: the uncaught exception's message, or a plain call.
std::string describe_termination();

}  // namespace quillimar::win
