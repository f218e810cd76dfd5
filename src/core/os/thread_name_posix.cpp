#include <pthread.h>

#include <string>

namespace quillimar::os::detail {

void set_system_thread_name(const std::string& name) {
  // Linux refuses names longer than 15 bytes instead of cutting them.
  const std::string shortened = name.substr(0, 15);
#if defined(__APPLE__)
  pthread_setname_np(shortened.c_str());
#else
  pthread_setname_np(pthread_self(), shortened.c_str());
#endif
}

}  // namespace quillimar::os::detail
