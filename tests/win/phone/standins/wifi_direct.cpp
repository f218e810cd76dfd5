// The stand-in Wi-Fi Direct library's entry: Windows' runtime asks it for the factory of each
// class that this test's prefix registers to it.
#include <windows.h>
#include <activation.h>
#include <winstring.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/text/utf16.h"
#include "hosted_network.h"
#include "runtime_object.h"

namespace quillimar::standin {

namespace {

HMODULE self = nullptr;
SRWLOCK journal_lock = SRWLOCK_INIT;

class Factory final : public RuntimeObject<IActivationFactory> {
 public:
  explicit Factory(IInspectable* (*make)()) : make_(make) {}
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
    *instance = make_();
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, __uuidof(IActivationFactory)) ? static_cast<IActivationFactory*>(this) : nullptr;
  }

 private:
  IInspectable* (*make_)();
};

}  // namespace

void note(const std::string& line) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  AcquireSRWLockExclusive(&journal_lock);
  std::ofstream(std::filesystem::path(path).parent_path() / L"wifi-direct-journal.txt", std::ios::binary | std::ios::app)
      << line << "\n";
  ReleaseSRWLockExclusive(&journal_lock);
}

std::string utf8_of(HSTRING text) {
  UINT32 length = 0;
  const wchar_t* raw = WindowsGetStringRawBuffer(text, &length);
  return text::utf8_from_utf16_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(raw), length));
}

}  // namespace quillimar::standin

using namespace quillimar::standin;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetActivationFactory(HSTRING class_name, IActivationFactory** factory) {
  const std::string name = utf8_of(class_name);
  *factory = nullptr;
  IInspectable* (*make)() = nullptr;
  if (name == "Windows.Devices.WiFiDirect.WiFiDirectAdvertisementPublisher") make = new_publisher;
  else if (name == "Windows.Devices.WiFiDirect.WiFiDirectConnectionListener") make = new_listener;
  else if (name == "Windows.Security.Credentials.PasswordCredential") make = new_password_credential;
  if (make) {
    *factory = new Factory(make);
    return S_OK;
  }
  if (name == "Windows.Devices.WiFiDirect.WiFiDirectDevice") {
    IInspectable* device_factory = new_device_factory();
    const HRESULT hr = device_factory->QueryInterface(__uuidof(IActivationFactory), reinterpret_cast<void**>(factory));
    device_factory->Release();
    return hr;
  }
  note("asked for a class it doesn't stand in for: " + name);
  return CLASS_E_CLASSNOTAVAILABLE;
}
