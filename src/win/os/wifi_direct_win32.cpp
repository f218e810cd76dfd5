#include <windows.h>
#include <roapi.h>
#include <winstring.h>
#include <wrl/client.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/text/utf16.h"
#include "win/os/wifi_bindings.h"
#include "win/os/winrt_declarations.h"
#include "win/os/winrt_support.h"

namespace quillimar::win::wifi::os {

namespace {

using Microsoft::WRL::ComPtr;
using winrt::activate;
using winrt::HString;
using winrt::text_of;

HResult result_of(HRESULT hr) { return static_cast<HResult>(hr); }

// A delegate object Windows calls back; it answers to its own id, IUnknown and IAgileObject.
template <typename Interface, typename A, typename B>
class Delegate final : public Interface {
 public:
  using Call = std::function<void(A, B)>;
  Delegate(const GUID& iid, Call call) : iid_(iid), call_(std::move(call)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // Answering to IAgileObject tells COM that the object may be called directly from any thread,
    // without a proxy in between.
    if (IsEqualGUID(riid, iid_) || IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, winrt::iid_IAgileObject)) {
      *out = static_cast<Interface*>(this);
      // The caller receives a reference of its own and has to release it.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object, count_ included, may be gone by the
    // time it is returned.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override {
    call_(a, b);
    return S_OK;
  }

 private:
  // Starts at 1 for the creator's reference, which make_delegate passes to the ComPtr.
  std::atomic<ULONG> count_{1};
  GUID iid_;
  Call call_;
};

template <typename Interface, typename A, typename B>
ComPtr<Interface> make_delegate(const GUID& iid, std::function<void(A, B)> call) {
  ComPtr<Interface> out;
  // Attach takes over the first reference without adding one. Assigning the pointer instead would
  // leave the count one too high, and the delegate would never be deleted.
  out.Attach(new Delegate<Interface, A, B>(iid, std::move(call)));
  return out;
}

class SystemPublisher final : public DirectPublisher {
 public:
  explicit SystemPublisher(ComPtr<winrt::IWiFiDirectAdvertisementPublisher> publisher)
      : publisher_(std::move(publisher)) {}
  ~SystemPublisher() override {
    // Without a successful on_status_changed the token stands for no registration, so there is
    // nothing to remove.
    if (subscribed_) publisher_->remove_StatusChanged(token_);
  }

  HResult advertise_as_group_owner() override {
    ComPtr<winrt::IWiFiDirectAdvertisement> advertisement;
    // The advertisement belongs to the publisher, so what is set on it applies to the publisher
    // itself. The first failing call skips the rest, and its code is returned.
    HRESULT hr = publisher_->get_Advertisement(&advertisement);
    if (SUCCEEDED(hr)) hr = advertisement->put_IsAutonomousGroupOwnerEnabled(true);
    if (SUCCEEDED(hr)) hr = advertisement->put_ListenStateDiscoverability(winrt::discoverability_normal);
    return result_of(hr);
  }

  // Lets devices without Wi-Fi Direct join as they would join an ordinary access point. Windows
  // takes the passphrase only inside a credential object, so one is made just to carry it.
  HResult set_legacy_network(const std::string& ssid, const std::string& passphrase) override {
    ComPtr<winrt::IWiFiDirectAdvertisement> advertisement;
    ComPtr<winrt::IWiFiDirectLegacySettings> legacy;
    ComPtr<winrt::IPasswordCredential> credential;
    HRESULT hr = publisher_->get_Advertisement(&advertisement);
    if (SUCCEEDED(hr)) hr = advertisement->get_LegacySettings(&legacy);
    if (SUCCEEDED(hr)) hr = legacy->put_IsEnabled(true);
    if (SUCCEEDED(hr)) hr = legacy->put_Ssid(HString(ssid).get());
    if (SUCCEEDED(hr))
      hr = activate("Windows.Security.Credentials.PasswordCredential", winrt::iid_IPasswordCredential, credential);
    if (SUCCEEDED(hr)) hr = credential->put_Password(HString(passphrase).get());
    if (SUCCEEDED(hr)) hr = legacy->put_Passphrase(credential.Get());
    return result_of(hr);
  }

  HResult on_status_changed(std::function<void(PublisherStatusChange)> handler) override {
    std::function<void(IInspectable*, winrt::IWiFiDirectAdvertisementPublisherStatusChangedEventArgs*)> call =
        [handler = std::move(handler)](IInspectable*,
                                       winrt::IWiFiDirectAdvertisementPublisherStatusChangedEventArgs* args) {
      PublisherStatusChange change;
      // Without arguments, or when a getter fails, the handler is still called and the field keeps
      // its default value.
      if (args) {
        args->get_Status(&change.status);
        args->get_Error(&change.error);
      }
      handler(change);
    };
    auto delegate = make_delegate<winrt::IStatusChangedHandler>(winrt::iid_StatusChangedHandler, std::move(call));
    // The publisher holds its own reference to the delegate, so the local one may go at the end of
    // this method. There is room for a single token, so set one handler per publisher.
    const HRESULT hr = publisher_->add_StatusChanged(delegate.Get(), &token_);
    subscribed_ = SUCCEEDED(hr);
    return result_of(hr);
  }

  HResult start() override { return result_of(publisher_->Start()); }
  void stop() override { publisher_->Stop(); }
  std::optional<std::int32_t> status() override {
    INT32 value = 0;
    if (FAILED(publisher_->get_Status(&value))) return std::nullopt;
    return value;
  }

 private:
  ComPtr<winrt::IWiFiDirectAdvertisementPublisher> publisher_;
  EventRegistrationToken token_{};
  bool subscribed_ = false;
};

class SystemListener final : public DirectListener {
 public:
  SystemListener(ComPtr<winrt::IWiFiDirectConnectionListener> listener, EventRegistrationToken token)
      : listener_(std::move(listener)), token_(token) {}
  // No flag is needed here, as make_listener creates this object only once the handler is
  // registered. Requests are reported for as long as the object lives.
  ~SystemListener() override { listener_->remove_ConnectionRequested(token_); }

 private:
  ComPtr<winrt::IWiFiDirectConnectionListener> listener_;
  EventRegistrationToken token_;
};

class SystemDevice final : public DirectDevice {
 public:
  explicit SystemDevice(ComPtr<winrt::IWiFiDirectDevice> device) : device_(std::move(device)) {}
  bool connected() override {
    INT32 status = 0;
    // A status that cannot be read counts as not connected.
    return SUCCEEDED(device_->get_ConnectionStatus(&status)) && status == winrt::connection_status_connected;
  }
  void close() override {
    ComPtr<winrt::IClosable> closable;
    // Close belongs to the separate IClosable interface, so the device is asked for that first.
    if (SUCCEEDED(device_->QueryInterface(winrt::iid_IClosable, reinterpret_cast<void**>(closable.GetAddressOf()))))
      closable->Close();
  }

 private:
  ComPtr<winrt::IWiFiDirectDevice> device_;
};

// Set once by the operation's Completed callback.
struct Completion {
  // Guards finished and status, which the callback writes on another thread than the one that
  // waits.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  INT32 status = 0;
};

class SystemWifiDirect final : public WifiDirect {
 public:
  // Puts the calling thread in the multithreaded apartment, where device_from_id can block without
  // having to pump messages.
  void enter_runtime() override { RoInitialize(RO_INIT_MULTITHREADED); }

  Made<DirectPublisher> make_publisher() override {
    ComPtr<winrt::IWiFiDirectAdvertisementPublisher> publisher;
    const HRESULT hr = activate("Windows.Devices.WiFiDirect.WiFiDirectAdvertisementPublisher",
                                winrt::iid_IWiFiDirectAdvertisementPublisher, publisher);
    if (FAILED(hr)) return {result_of(hr), nullptr};
    return {0, std::make_shared<SystemPublisher>(std::move(publisher))};
  }

  Made<DirectListener> make_listener(std::function<void(std::string)> on_request) override {
    ComPtr<winrt::IWiFiDirectConnectionListener> listener;
    HRESULT hr = activate("Windows.Devices.WiFiDirect.WiFiDirectConnectionListener",
                          winrt::iid_IWiFiDirectConnectionListener, listener);
    if (FAILED(hr)) return {result_of(hr), nullptr};
    std::function<void(IInspectable*, winrt::IWiFiDirectConnectionRequestedEventArgs*)> call =
        [on_request = std::move(on_request)](IInspectable*, winrt::IWiFiDirectConnectionRequestedEventArgs* args) {
      ComPtr<winrt::IWiFiDirectConnectionRequest> request;
      ComPtr<winrt::IDeviceInformation> information;
      HSTRING id = nullptr;
      // If any step fails the request is dropped without a call to on_request, as there is no id
      // to report.
      if (!args || FAILED(args->GetConnectionRequest(&request)) || FAILED(request->get_DeviceInformation(&information)) ||
          FAILED(information->get_Id(&id)))
        return;
      std::string device_id = text_of(id);
      // get_Id hands over a string the caller must free, so it is deleted once text_of has made a
      // std::string of it.
      WindowsDeleteString(id);
      on_request(std::move(device_id));
    };
    auto delegate = make_delegate<winrt::IConnectionRequestedHandler>(winrt::iid_ConnectionRequestedHandler, std::move(call));
    EventRegistrationToken token{};
    hr = listener->add_ConnectionRequested(delegate.Get(), &token);
    // Nothing is registered at this point, and the ComPtrs release the listener and the delegate.
    if (FAILED(hr)) return {result_of(hr), nullptr};
    return {0, std::make_shared<SystemListener>(std::move(listener), token)};
  }

  // Starts the asynchronous connection and blocks until it ends, with no time limit, so it should
  // not be called on a thread that must stay responsive.
  Made<DirectDevice> device_from_id(const std::string& device_id) override {
    ComPtr<winrt::IWiFiDirectDeviceStatics> statics;
    const HString class_name("Windows.Devices.WiFiDirect.WiFiDirectDevice");
    HRESULT hr = RoGetActivationFactory(class_name.get(), winrt::iid_IWiFiDirectDeviceStatics,
                                        reinterpret_cast<void**>(statics.GetAddressOf()));
    ComPtr<winrt::IDeviceOperation> operation;
    if (SUCCEEDED(hr)) hr = statics->FromIdAsync(HString(device_id).get(), &operation);
    if (FAILED(hr)) return {result_of(hr), nullptr};
    // Shared with the callback, so it stays alive until both this method and the delegate have let
    // go of it.
    auto completion = std::make_shared<Completion>();
    std::function<void(winrt::IDeviceOperation*, INT32)> call = [completion](winrt::IDeviceOperation*, INT32 status) {
      {
        std::lock_guard lock(completion->mutex);
        completion->finished = true;
        completion->status = status;
      }
      // Notifies after the lock is released, so the woken thread does not run straight into a held
      // mutex.
      completion->done.notify_all();
    };
    // An operation that has already finished still calls a handler set afterwards, so a fast
    // result is not missed.
    hr = operation->put_Completed(
        make_delegate<winrt::IDeviceOperationCompletedHandler>(winrt::iid_DeviceOperationCompletedHandler, std::move(call))
            .Get());
    if (FAILED(hr)) return {result_of(hr), nullptr};
    {
      std::unique_lock lock(completion->mutex);
      // Testing finished covers a callback that came before the wait began, as well as wake-ups
      // without cause.
      completion->done.wait(lock, [&] { return completion->finished; });
    }
    if (completion->status != winrt::async_completed) {
      ComPtr<winrt::IAsyncInfo> info;
      HRESULT error = E_FAIL;
      if (SUCCEEDED(operation->QueryInterface(winrt::iid_IAsyncInfo, reinterpret_cast<void**>(info.GetAddressOf()))))
        info->get_ErrorCode(&error);
      // A cancelled operation may carry no failure code of its own. E_FAIL then stands in, because
      // code 0 with a null device would read as success.
      return {result_of(FAILED(error) ? error : E_FAIL), nullptr};
    }
    ComPtr<winrt::IWiFiDirectDevice> device;
    hr = operation->GetResults(&device);
    // GetResults can succeed and still give no device, which is also reported as E_FAIL.
    if (FAILED(hr) || !device) return {result_of(FAILED(hr) ? hr : E_FAIL), nullptr};
    return {0, std::make_shared<SystemDevice>(std::move(device))};
  }
};

}  // namespace

std::shared_ptr<WifiDirect> system_wifi_direct() { return std::make_shared<SystemWifiDirect>(); }

std::string windows_message(std::uint32_t code) {
  wchar_t* text = nullptr;
  // Windows allocates the buffer and stores its address in text, hence the cast of a pointer to a
  // pointer. Inserts are ignored because some system messages contain places such as %1 for which
  // there are no arguments here.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0 && text)
    out = text::utf8_from_utf16_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
  // The buffer came from Windows' local heap, so LocalFree has to release it, after the text has
  // been converted.
  if (text) LocalFree(text);
  return out;
}

WifiBindings system_wifi_bindings() {
  return {system_wlan(), system_ip_helper(), system_wifi_direct(), windows_message};
}

}  // namespace quillimar::win::wifi::os
