#pragma once
// The few Windows runtime interfaces this program calls that the cross compiler's headers
// lack, declared from their published interface_id ids. Methods are listed in vtable order up
// to the last one used; enumerations travel as 32-bit integers. Parameterised interfaces
// (event handlers, the asynchronous operation) carry the ids Windows derives for exactly
// these type arguments.
#include <windows.h>
#include <inspectable.h>
#include <eventtoken.h>
#include <hstring.h>

namespace quillimar::winrt {

// {Data1, Data2, Data3, {Data4}} from "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
inline constexpr GUID iid_IAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
inline constexpr GUID iid_IAsyncInfo = {0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID iid_IClosable = {0x30d5a829, 0x7fa4, 0x4026, {0x83, 0xbb, 0xd7, 0x5b, 0xae, 0x4e, 0xa9, 0x9e}};
inline constexpr GUID iid_IWiFiDirectAdvertisementPublisher = {
    0xb35a2d1a, 0x9b1f, 0x45d9, {0x92, 0x5a, 0x69, 0x4d, 0x66, 0xdf, 0x68, 0xef}};
inline constexpr GUID iid_IWiFiDirectAdvertisement = {
    0xab511a2d, 0x2a06, 0x49a1, {0xa5, 0x84, 0x61, 0x43, 0x5c, 0x79, 0x05, 0xa6}};
inline constexpr GUID iid_IWiFiDirectLegacySettings = {
    0xa64fdbba, 0xf2fd, 0x4567, {0xa9, 0x1b, 0xf5, 0xc2, 0xf5, 0x32, 0x10, 0x57}};
inline constexpr GUID iid_IWiFiDirectAdvertisementPublisherStatusChangedEventArgs = {
    0xaafde53c, 0x5481, 0x46e6, {0x90, 0xdd, 0x32, 0x11, 0x65, 0x18, 0xf1, 0x92}};
inline constexpr GUID iid_IWiFiDirectConnectionListener = {
    0x699c1b0d, 0x8d13, 0x4ee9, {0xb9, 0xec, 0x9c, 0x72, 0xf8, 0x25, 0x1f, 0x7d}};
inline constexpr GUID iid_IWiFiDirectConnectionRequestedEventArgs = {
    0xf99d20be, 0xd38d, 0x484f, {0x82, 0x15, 0xe7, 0xb6, 0x5a, 0xbf, 0x24, 0x4c}};
inline constexpr GUID iid_IWiFiDirectConnectionRequest = {
    0x8eb99605, 0x914f, 0x49c3, {0xa6, 0x14, 0xd1, 0x8d, 0xc5, 0xb1, 0x9b, 0x43}};
inline constexpr GUID iid_IWiFiDirectDeviceStatics = {
    0xe86cb57c, 0x3aac, 0x4851, {0xa7, 0x92, 0x48, 0x2a, 0xaf, 0x93, 0x1b, 0x04}};
inline constexpr GUID iid_IWiFiDirectDevice = {0x72deaaa8, 0x72eb, 0x4dae, {0x8a, 0x28, 0x85, 0x13, 0x35, 0x5d, 0x27, 0x77}};
inline constexpr GUID iid_IPasswordCredential = {0x6ab18989, 0xc720, 0x41a7, {0xa6, 0xc1, 0xfe, 0xad, 0xb3, 0x63, 0x29, 0xa0}};
inline constexpr GUID iid_IDeviceInformation = {0xaba0fb95, 0x4398, 0x489d, {0x8e, 0x44, 0xe6, 0x13, 0x09, 0x27, 0x01, 0x1f}};
// TypedEventHandler<WiFiDirectAdvertisementPublisher, WiFiDirectAdvertisementPublisherStatusChangedEventArgs>
inline constexpr GUID iid_StatusChangedHandler = {0xde73cba7, 0x370d, 0x550c, {0xb2, 0x3a, 0x53, 0xdd, 0x0b, 0x4e, 0x48, 0x0d}};
// TypedEventHandler<WiFiDirectConnectionListener, WiFiDirectConnectionRequestedEventArgs>
inline constexpr GUID iid_ConnectionRequestedHandler = {
    0xd04b0403, 0x1fe2, 0x532f, {0x8e, 0x47, 0x48, 0x23, 0xa1, 0x4e, 0x62, 0x4f}};
// IAsyncOperation<WiFiDirectDevice> and AsyncOperationCompletedHandler<WiFiDirectDevice>
inline constexpr GUID iid_DeviceOperation = {0xdad01b61, 0xa82d, 0x566c, {0xba, 0x82, 0x22, 0x4c, 0x11, 0x50, 0x06, 0x69}};
inline constexpr GUID iid_DeviceOperationCompletedHandler = {
    0xd34abe17, 0xfb19, 0x57be, {0xbc, 0x41, 0x0e, 0xb8, 0x3d, 0xea, 0x15, 0x1c}};

inline constexpr INT32 async_completed = 1;
inline constexpr INT32 connection_status_connected = 1;
inline constexpr INT32 discoverability_normal = 1;

struct IClosable : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

struct IAsyncInfo : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) = 0;
};

struct IPasswordCredential : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Resource(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Resource(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UserName(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_UserName(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Password(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Password(HSTRING value) = 0;
};

struct IWiFiDirectLegacySettings : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsEnabled(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Ssid(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Ssid(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Passphrase(IPasswordCredential** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Passphrase(IPasswordCredential* value) = 0;
};

struct IWiFiDirectAdvertisement : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_InformationElements(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_InformationElements(IInspectable* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ListenStateDiscoverability(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ListenStateDiscoverability(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsAutonomousGroupOwnerEnabled(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsAutonomousGroupOwnerEnabled(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LegacySettings(IWiFiDirectLegacySettings** value) = 0;
};

struct IWiFiDirectAdvertisementPublisherStatusChangedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Error(INT32* value) = 0;
};

struct IStatusChangedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender,
                                           IWiFiDirectAdvertisementPublisherStatusChangedEventArgs* args) = 0;
};

struct IWiFiDirectAdvertisementPublisher : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Advertisement(IWiFiDirectAdvertisement** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_StatusChanged(IStatusChangedHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_StatusChanged(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE Start() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};

struct IDeviceInformation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* value) = 0;
};

struct IWiFiDirectConnectionRequest : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_DeviceInformation(IDeviceInformation** value) = 0;
};

struct IWiFiDirectConnectionRequestedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionRequest(IWiFiDirectConnectionRequest** result) = 0;
};

struct IConnectionRequestedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IWiFiDirectConnectionRequestedEventArgs* args) = 0;
};

struct IWiFiDirectConnectionListener : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE add_ConnectionRequested(IConnectionRequestedHandler* handler,
                                                            EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ConnectionRequested(EventRegistrationToken token) = 0;
};

struct IWiFiDirectDevice : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_ConnectionStatus(INT32* value) = 0;
};

struct IDeviceOperation;

struct IDeviceOperationCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IDeviceOperation* operation, INT32 status) = 0;
};

struct IDeviceOperation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IDeviceOperationCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IDeviceOperationCompletedHandler** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(IWiFiDirectDevice** results) = 0;
};

struct IWiFiDirectDeviceStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetDeviceSelector(HSTRING* selector) = 0;
  virtual HRESULT STDMETHODCALLTYPE FromIdAsync(HSTRING device_id, IDeviceOperation** operation) = 0;
};

}  // namespace quillimar::winrt
