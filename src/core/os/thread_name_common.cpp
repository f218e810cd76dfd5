/*
 * Keeps the full name in a thread-local string and hands it to the platform's setter, which may
 * store less of it.
 */
#include "core/os/thread_name.h"

namespace quillimar::os {

namespace detail {
thread_local std::string thread_name;
void set_system_thread_name(const std::string& name);
}  // namespace detail

void set_current_thread_name(std::string_view name) {
  detail::thread_name.assign(name);
  detail::set_system_thread_name(detail::thread_name);
}

std::string current_thread_name() { return detail::thread_name; }

}  // namespace quillimar::os
