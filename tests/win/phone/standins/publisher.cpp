// The stand-in advertisement publisher, its advertisement and legacy settings, and the password
// credential that carries the passphrase. Start makes the network at once, on a thread of its
// own as Windows does, and the phone asks to connect to it.
#include <windows.h>
#include <winstring.h>

#include <string>

#include "hosted_network.h"
#include "runtime_object.h"

namespace quillimar::standin {

namespace {

using namespace winrt;

std::string quoted(HSTRING text) { return "\"" + utf8_of(text) + "\""; }

// Owns its copy of a string given to a setter.
class Text {
 public:
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { WindowsDeleteString(value_); }
  HRESULT set(HSTRING value) {
    WindowsDeleteString(value_);
    value_ = nullptr;
    return WindowsDuplicateString(value, &value_);
  }
  HRESULT get(HSTRING* out) const { return WindowsDuplicateString(value_, out); }
  HSTRING raw() const { return value_; }

 private:
  HSTRING value_ = nullptr;
};

class PasswordCredential final : public RuntimeObject<IPasswordCredential> {
 public:
  HRESULT STDMETHODCALLTYPE get_Resource(HSTRING* value) override { return resource_.get(value); }
  HRESULT STDMETHODCALLTYPE put_Resource(HSTRING value) override { return resource_.set(value); }
  HRESULT STDMETHODCALLTYPE get_UserName(HSTRING* value) override { return user_.get(value); }
  HRESULT STDMETHODCALLTYPE put_UserName(HSTRING value) override { return user_.set(value); }
  HRESULT STDMETHODCALLTYPE get_Password(HSTRING* value) override { return password_.get(value); }
  HRESULT STDMETHODCALLTYPE put_Password(HSTRING value) override { return password_.set(value); }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IPasswordCredential) ? static_cast<IPasswordCredential*>(this) : nullptr;
  }

 private:
  Text resource_, user_, password_;
};

class LegacySettings final : public RuntimeObject<IWiFiDirectLegacySettings> {
 public:
  ~LegacySettings() override {
    if (passphrase_) passphrase_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_IsEnabled(boolean* value) override { return *value = enabled_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsEnabled(boolean value) override { return enabled_ = value, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Ssid(HSTRING* value) override { return ssid_.get(value); }
  HRESULT STDMETHODCALLTYPE put_Ssid(HSTRING value) override { return ssid_.set(value); }
  HRESULT STDMETHODCALLTYPE get_Passphrase(IPasswordCredential** value) override {
    if (passphrase_) passphrase_->AddRef();
    *value = passphrase_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Passphrase(IPasswordCredential* value) override {
    if (value) value->AddRef();
    if (passphrase_) passphrase_->Release();
    passphrase_ = value;
    return S_OK;
  }

  // As the journal tells it: the network's name and passphrase, or that there is none.
  std::string network() const {
    if (!enabled_) return "no legacy network";
    HSTRING password = nullptr;
    if (passphrase_) passphrase_->get_Password(&password);
    const std::string text = "legacy network " + quoted(ssid_.raw()) + ", passphrase " + quoted(password);
    WindowsDeleteString(password);
    return text;
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectLegacySettings) ? static_cast<IWiFiDirectLegacySettings*>(this) : nullptr;
  }

 private:
  boolean enabled_ = false;
  Text ssid_;
  IPasswordCredential* passphrase_ = nullptr;
};

class Advertisement final : public RuntimeObject<IWiFiDirectAdvertisement> {
 public:
  Advertisement() { legacy_ = new LegacySettings; }
  ~Advertisement() override { legacy_->Release(); }
  HRESULT STDMETHODCALLTYPE get_InformationElements(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_InformationElements(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ListenStateDiscoverability(INT32* value) override { return *value = discoverability_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_ListenStateDiscoverability(INT32 value) override {
    return discoverability_ = value, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsAutonomousGroupOwnerEnabled(boolean* value) override {
    return *value = group_owner_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsAutonomousGroupOwnerEnabled(boolean value) override {
    return group_owner_ = value, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LegacySettings(IWiFiDirectLegacySettings** value) override {
    legacy_->AddRef();
    *value = legacy_;
    return S_OK;
  }

  std::string network() const {
    return std::string(group_owner_ ? "group owner" : "not group owner") + ", discoverability " +
           std::to_string(discoverability_) + ", " + legacy_->network();
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectAdvertisement) ? static_cast<IWiFiDirectAdvertisement*>(this) : nullptr;
  }

 private:
  boolean group_owner_ = false;
  INT32 discoverability_ = 0;
  LegacySettings* legacy_;
};

class StatusChange final : public RuntimeObject<IWiFiDirectAdvertisementPublisherStatusChangedEventArgs> {
 public:
  explicit StatusChange(INT32 status) : status_(status) {}
  HRESULT STDMETHODCALLTYPE get_Status(INT32* value) override { return *value = status_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Error(INT32* value) override { return *value = 0, S_OK; }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectAdvertisementPublisherStatusChangedEventArgs)
               ? static_cast<IWiFiDirectAdvertisementPublisherStatusChangedEventArgs*>(this)
               : nullptr;
  }

 private:
  INT32 status_;
};

constexpr INT32 status_started = 1, status_stopped = 2;

class Publisher final : public RuntimeObject<IWiFiDirectAdvertisementPublisher> {
 public:
  Publisher() { advertisement_ = new Advertisement; }
  ~Publisher() override {
    advertisement_->Release();
    if (handler_) handler_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Advertisement(IWiFiDirectAdvertisement** value) override {
    advertisement_->AddRef();
    *value = advertisement_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Status(INT32* value) override {
    *value = InterlockedCompareExchange(&status_, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_StatusChanged(IStatusChangedHandler* handler, EventRegistrationToken* token) override {
    AcquireSRWLockExclusive(&lock_);
    if (handler_) handler_->Release();
    handler_ = handler;
    handler_->AddRef();
    ReleaseSRWLockExclusive(&lock_);
    token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_StatusChanged(EventRegistrationToken) override {
    AcquireSRWLockExclusive(&lock_);
    if (handler_) handler_->Release();
    handler_ = nullptr;
    ReleaseSRWLockExclusive(&lock_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Start() override {
    note("Start: " + advertisement_->network());
    AddRef();
    HANDLE thread = CreateThread(nullptr, 0, &Publisher::started, this, 0, nullptr);
    if (!thread) {
      Release();
      return HRESULT_FROM_WIN32(GetLastError());
    }
    CloseHandle(thread);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    note("Stop");
    InterlockedExchange(&status_, status_stopped);
    return S_OK;
  }

 protected:
  void* interface_for(REFIID iid) override {
    return IsEqualGUID(iid, iid_IWiFiDirectAdvertisementPublisher)
               ? static_cast<IWiFiDirectAdvertisementPublisher*>(this)
               : nullptr;
  }

 private:
  static DWORD WINAPI started(void* context) {
    auto* self = static_cast<Publisher*>(context);
    InterlockedExchange(&self->status_, status_started);
    AcquireSRWLockExclusive(&self->lock_);
    IStatusChangedHandler* handler = self->handler_;
    if (handler) handler->AddRef();
    ReleaseSRWLockExclusive(&self->lock_);
    if (handler) {
      auto* change = new StatusChange(status_started);
      handler->Invoke(static_cast<IWiFiDirectAdvertisementPublisher*>(self), change);
      change->Release();
      handler->Release();
    }
    phone_asks_to_connect();
    self->Release();
    return 0;
  }

  Advertisement* advertisement_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  IStatusChangedHandler* handler_ = nullptr;
  LONG status_ = 0;
};

}  // namespace

IInspectable* new_publisher() { return static_cast<IWiFiDirectAdvertisementPublisher*>(new Publisher); }
IInspectable* new_password_credential() { return static_cast<IPasswordCredential*>(new PasswordCredential); }

}  // namespace quillimar::standin
