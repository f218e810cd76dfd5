#pragma once
// The stand-in Wi-Fi Direct runtime classes: what DllGetActivationFactory hands out, and what
// the publisher and the listener share. A network started by the publisher is joined by the
// phone at once: every listener hears the phone's request to connect.
#include <windows.h>
#include <inspectable.h>

#include <string>

namespace quillimar::standin {

inline constexpr wchar_t phone_device_id[] = L"WiFiDirect#stand-in-phone";

IInspectable* new_publisher();
IInspectable* new_listener();
IInspectable* new_password_credential();
// The device class's factory: IActivationFactory and IWiFiDirectDeviceStatics.
IInspectable* new_device_factory();

// Tells every listener that the phone asks to connect.
void phone_asks_to_connect();

// A line in the journal beside this library, which the test reads.
void note(const std::string& line);
std::string utf8_of(HSTRING text);

}  // namespace quillimar::standin
