#include "win/wifi/forget_profiles.h"

#include "win/wifi/adapter.h"

namespace quillimar::win::wifi {

int forget_our_profiles(Wlan& wlan) {
  const WlanAnswer<WlanHandle> handle = wlan.open();
  if (!handle.ok()) return 0;
  int forgotten = 0;
  const auto interfaces = wlan.interfaces(handle.value);
  // A failed listing becomes an empty one, so the handle is still closed below.
  for (const WlanInterface& adapter : interfaces.ok() ? interfaces.value : std::vector<WlanInterface>{}) {
    const auto names = wlan.profile_names(handle.value, adapter.guid);
    if (!names.ok()) continue;
    for (const std::u16string& name : names.value) {
      if (is_our_profile(name) && wlan.delete_profile(handle.value, adapter.guid, name) == 0) ++forgotten;
    }
  }
  wlan.close(handle.value);
  return forgotten;
}

}  // namespace quillimar::win::wifi
