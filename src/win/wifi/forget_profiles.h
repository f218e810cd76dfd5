#pragma once
// What the uninstaller asks of the program: the Wi-Fi profiles this PC wrote for phones'
// networks go with it. A session deletes its own when it leaves; these are the ones a
// program that was ended abruptly left behind.
#include "win/wifi/wlan.h"

namespace quillimar::win::wifi {

// Deletes every profile of ours on every Wi-Fi interface; gives how many went.
int forget_our_profiles(Wlan& wlan);

}  // namespace quillimar::win::wifi
