#pragma once
// Small helpers for calling Windows runtime classes: strings, activation and waiting for an
// asynchronous operation.
#include <windows.h>
#include <roapi.h>
#include <winstring.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

#include "core/text/utf16.h"
#include "win/os/winrt_declarations.h"

namespace quillimar::winrt {

class HString {
 public:
  explicit HString(const std::u16string& text) {
    WindowsCreateString(reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<UINT32>(text.size()), &value_);
  }
  explicit HString(std::string_view utf8) : HString(text::utf16_from_utf8(utf8).value_or(u"")) {}
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  ~HString() { WindowsDeleteString(value_); }
  HSTRING get() const { return value_; }

 private:
  HSTRING value_ = nullptr;
};

inline std::string text_of(HSTRING value) {
  UINT32 length = 0;
  const wchar_t* raw = WindowsGetStringRawBuffer(value, &length);
  return text::utf8_from_utf16_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(raw), length));
}

template <typename Interface>
HRESULT activate(std::string_view class_name, const GUID& iid, Microsoft::WRL::ComPtr<Interface>& out) {
  Microsoft::WRL::ComPtr<IInspectable> instance;
  const HString name(class_name);
  HRESULT hr = RoActivateInstance(name.get(), &instance);
  if (FAILED(hr)) return hr;
  return instance->QueryInterface(iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

template <typename Interface>
HRESULT factory(std::string_view class_name, const GUID& iid, Microsoft::WRL::ComPtr<Interface>& out) {
  const HString name(class_name);
  return RoGetActivationFactory(name.get(), iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

// QueryInterface for an interface declared here (these carry no compiler-known id).
template <typename Interface>
HRESULT query(IUnknown* object, const GUID& iid, Microsoft::WRL::ComPtr<Interface>& out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

inline constexpr DWORD async_wait_limit_ms = 30'000;

// Polls the operation until it is no longer running (or the limit passes); S_OK when it
// completed, else its error (E_ABORT when cancelled, a time-out error when still running).
HRESULT wait_for_async(IInspectable* operation, DWORD limit_ms = async_wait_limit_ms);

}  // namespace quillimar::winrt
