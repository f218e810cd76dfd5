// The stand-in connection listener and the devices it lets in: the phone's request to connect,
// its device information, and WiFiDirectDevice.FromIdAsync, which finds the phone connected.
#include <windows.h>
#include <activation.h>
#include <winstring.h>

#include <string>
#include <vector>

#include "hosted_network.h"
#include "runtime_object.h"

namespace quillimar::standin {

namespace {

using namespace winrt;

constexpr INT32 connection_status_disconnected = 0;

class DeviceInformation final : public RuntimeObject<IDeviceInformation> {
 public:
  HRESULT STDMETHODCALLTYPE get_Id(HSTRING* value) override {
    return WindowsCreateString(phone_device_id, static_cast<UINT32>(wcslen(phone_device_id)), value);
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IDeviceInformation) ? static_cast<IDeviceInformation*>(this) : nullptr;
  }
};

class ConnectionRequest final : public RuntimeObject<IWiFiDirectConnectionRequest> {
 public:
  HRESULT STDMETHODCALLTYPE get_DeviceInformation(IDeviceInformation** value) override {
    *value = new DeviceInformation;
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectConnectionRequest) ? static_cast<IWiFiDirectConnectionRequest*>(this)
                                                              : nullptr;
  }
};

class ConnectionRequested final : public RuntimeObject<IWiFiDirectConnectionRequestedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE GetConnectionRequest(IWiFiDirectConnectionRequest** result) override {
    *result = new ConnectionRequest;
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectConnectionRequestedEventArgs)
               ? static_cast<IWiFiDirectConnectionRequestedEventArgs*>(this)
               : nullptr;
  }
};

// The live listeners' handlers, each with its listener and token.
struct Subscription {
  IInspectable* listener;
  IConnectionRequestedHandler* handler;
  INT64 token;
};
SRWLOCK subscriptions_lock = SRWLOCK_INIT;
std::vector<Subscription> subscriptions;
INT64 last_token = 0;

class Listener final : public RuntimeObject<IWiFiDirectConnectionListener> {
 public:
  HRESULT STDMETHODCALLTYPE add_ConnectionRequested(IConnectionRequestedHandler* handler,
                                                    EventRegistrationToken* token) override {
    handler->AddRef();
    AcquireSRWLockExclusive(&subscriptions_lock);
    token->value = ++last_token;
    subscriptions.push_back({static_cast<IWiFiDirectConnectionListener*>(this), handler, token->value});
    ReleaseSRWLockExclusive(&subscriptions_lock);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_ConnectionRequested(EventRegistrationToken token) override {
    IConnectionRequestedHandler* removed = nullptr;
    AcquireSRWLockExclusive(&subscriptions_lock);
    for (auto s = subscriptions.begin(); s != subscriptions.end(); ++s)
      if (s->token == token.value) {
        removed = s->handler;
        subscriptions.erase(s);
        break;
      }
    ReleaseSRWLockExclusive(&subscriptions_lock);
    if (removed) removed->Release();
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectConnectionListener) ? static_cast<IWiFiDirectConnectionListener*>(this)
                                                               : nullptr;
  }
};

class Device final : public RuntimeObject<IWiFiDirectDevice, IClosable> {
 public:
  HRESULT STDMETHODCALLTYPE get_ConnectionStatus(INT32* value) override {
    *value = InterlockedCompareExchange(&status_, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    note("Close the phone's connection");
    InterlockedExchange(&status_, connection_status_disconnected);
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    if (IsEqualGUID(iid, iid_IWiFiDirectDevice)) return static_cast<IWiFiDirectDevice*>(this);
    if (IsEqualGUID(iid, iid_IClosable)) return static_cast<IClosable*>(this);
    return nullptr;
  }

 private:
  LONG status_ = connection_status_connected;
};

// Finished when made: the phone is on the network already.
class DeviceOperation final : public RuntimeObject<IDeviceOperation, IAsyncInfo> {
 public:
  explicit DeviceOperation(HRESULT result) : result_(result) {}
  ~DeviceOperation() override {
    if (handler_) handler_->Release();
  }
  HRESULT STDMETHODCALLTYPE put_Completed(IDeviceOperationCompletedHandler* handler) override {
    handler->AddRef();
    handler_ = handler;
    handler->Invoke(this, SUCCEEDED(result_) ? async_completed : async_error);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Completed(IDeviceOperationCompletedHandler** handler) override {
    if (handler_) handler_->AddRef();
    *handler = handler_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResults(IWiFiDirectDevice** results) override {
    *results = SUCCEEDED(result_) ? new Device : nullptr;
    return result_;
  }
  HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override { return *id = 1, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Status(INT32* status) override {
    return *status = SUCCEEDED(result_) ? async_completed : async_error, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override { return *code = result_, S_OK; }

 protected:
  void* interface_for(REFIID iid) override {
    if (IsEqualGUID(iid, iid_DeviceOperation)) return static_cast<IDeviceOperation*>(this);
    if (IsEqualGUID(iid, iid_IAsyncInfo)) return static_cast<IAsyncInfo*>(this);
    return nullptr;
  }

 private:
  HRESULT result_;
  IDeviceOperationCompletedHandler* handler_ = nullptr;
};

class DeviceFactory final : public RuntimeObject<IActivationFactory, IWiFiDirectDeviceStatics> {
 public:
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeviceSelector(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FromIdAsync(HSTRING device_id, IDeviceOperation** operation) override {
    const std::string id = utf8_of(device_id);
    const bool phone = device_id && wcscmp(WindowsGetStringRawBuffer(device_id, nullptr), phone_device_id) == 0;
    note("FromIdAsync \"" + id + "\": " + (phone ? "the phone, connected" : "no such device"));
    *operation = new DeviceOperation(phone ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    if (IsEqualGUID(iid, __uuidof(IActivationFactory))) return static_cast<IActivationFactory*>(this);
    if (IsEqualGUID(iid, iid_IWiFiDirectDeviceStatics)) return static_cast<IWiFiDirectDeviceStatics*>(this);
    return nullptr;
  }
};

}  // namespace

IInspectable* new_listener() { return static_cast<IWiFiDirectConnectionListener*>(new Listener); }
IInspectable* new_device_factory() { return static_cast<IActivationFactory*>(new DeviceFactory); }

void phone_asks_to_connect() {
  AcquireSRWLockExclusive(&subscriptions_lock);
  std::vector<Subscription> now = subscriptions;
  for (const Subscription& s : now) {
    s.listener->AddRef();
    s.handler->AddRef();
  }
  ReleaseSRWLockExclusive(&subscriptions_lock);
  note("ConnectionRequested: the phone asks to connect (" + std::to_string(now.size()) + " listening)");
  for (const Subscription& s : now) {
    auto* args = new ConnectionRequested;
    s.handler->Invoke(s.listener, args);
    args->Release();
    s.handler->Release();
    s.listener->Release();
  }
}

}  // namespace quillimar::standin
