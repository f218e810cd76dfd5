#include "app/log/failure_hook.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <typeinfo>

#include "core/os/thread_name.h"
#include "app/log/log_file.h"
#include "app/os/system.h"

namespace quillimar::app {

namespace {

std::atomic<LogFile*> hooked_log{nullptr};
std::thread::id main_thread_id;
// A failure is reported once even when it goes on to abort and raise a signal.
std::atomic_flag reported = ATOMIC_FLAG_INIT;

void report(std::string_view message) {
  if (reported.test_and_set()) return;
  if (LogFile* log = hooked_log.load()) log->write_last_line(panic_line(failing_thread_name(), message));
}

void on_terminate() {
  report(describe_termination());
  std::abort();
}

void on_fault(std::string_view what) { report(what); }

}  // namespace

std::string panic_line(std::string_view thread, std::string_view message) {
  return "PANIC in " + std::string(thread) + ": " + std::string(message);
}

std::string describe_location(const SourceLocation& where) {
  // The source file relative to the source tree (or just its name): a build folder would
  // only be hidden as a path and tell the reader nothing.
  std::string_view file = where.file;
  if (const auto at = file.rfind("src/"); at != std::string_view::npos)
    file.remove_prefix(at + 4);
  else if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  return std::string(file) + ":" + std::to_string(where.line) + " (" + where.function + ")";
}

std::string describe_termination() {
  const auto failure = std::current_exception();
  if (!failure) return "terminate called without an exception";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return std::string("uncaught exception: ") + error.what();
  } catch (...) {
    return "uncaught exception of an unknown type";
  }
}

std::string failing_thread_name() {
  auto name = os::current_thread_name();
  if (!name.empty()) return name;
  return std::this_thread::get_id() == main_thread_id ? "main" : "a worker thread";
}

void install_failure_hook(LogFile& log) {
  main_thread_id = std::this_thread::get_id();
  hooked_log.store(&log);
  std::set_terminate(on_terminate);
  sys::install_fatal_fault_handlers(on_fault);
}

void panic(std::string_view message, SourceLocation where) {
  report(std::string(message) + " at " + describe_location(where));
  std::abort();
}

}  // namespace quillimar::app
