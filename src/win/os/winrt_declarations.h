/*
 * Gives C++ shapes to the Windows runtime objects behind Wi-Fi Direct, the startup task,
 * activation and cameras. A caller asks an object or an activation factory for an interface by its
 * iid constant and then calls through the matching struct. Calls go by vtable position, so a
 * method moved, dropped or given another signature makes a call land on the wrong function without
 * any compile error. Methods return an HRESULT and deliver results through the last pointer; the
 * caller releases returned interfaces and deletes returned strings. Slow calls hand back an
 * operation that is followed through IAsyncInfo or a completion handler before its result is
 * fetched.
 */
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
// Asynchronous objects expose status and error through this separate interface, so an operation or
// action is queried for it.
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
// Handlers are objects the caller implements, so their QueryInterface has to answer to the handler
// id as well as to IUnknown's.
inline constexpr GUID iid_DeviceOperationCompletedHandler = {
    0xd34abe17, 0xfb19, 0x57be, {0xbc, 0x41, 0x0e, 0xb8, 0x3d, 0xea, 0x15, 0x1c}};

// Zero is the remaining state, started, so any of these three values means the operation has
// ended; only the first leaves a result to fetch.
inline constexpr INT32 async_completed = 1;
inline constexpr INT32 async_cancelled = 2;
inline constexpr INT32 async_error = 3;
inline constexpr INT32 connection_status_connected = 1;
inline constexpr INT32 discoverability_normal = 1;

// Close gives up what the object holds at once, while Release only drops one reference. Other
// holders of a closed object find that its calls fail.
struct IClosable : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// IUnknown and IInspectable take three slots each, so get_Id sits in slot 6 and get_Status in slot
// 7, counting from 0. Methods after the last one needed can be left out without moving these.
struct IAsyncInfo : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* status) = 0;
  // Two codes are involved: the return value tells whether this call worked, and the argument
  // receives the reason the operation itself failed.
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) = 0;
};

// Wraps the passphrase for the Wi-Fi settings below, which take a credential object and not a bare
// string. A string passed to a put method still belongs to the caller, who deletes it afterwards.
struct IPasswordCredential : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Resource(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Resource(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UserName(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_UserName(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Password(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Password(HSTRING value) = 0;
};

// Lets devices that do not know Wi-Fi Direct join as they would an ordinary access point, by
// network name and passphrase.
struct IWiFiDirectLegacySettings : IInspectable {
  // The runtime's boolean is one byte, unlike the four-byte BOOL; reading into a BOOL would set
  // only part of it.
  virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsEnabled(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Ssid(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Ssid(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Passphrase(IPasswordCredential** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Passphrase(IPasswordCredential* value) = 0;
};

// Describes what the publisher announces. The legacy settings take effect only when the autonomous
// group owner is enabled, because ordinary clients need a group that already exists.
struct IWiFiDirectAdvertisement : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_InformationElements(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_InformationElements(IInspectable* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ListenStateDiscoverability(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ListenStateDiscoverability(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsAutonomousGroupOwnerEnabled(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsAutonomousGroupOwnerEnabled(boolean value) = 0;
  // There is no matching put: the returned object is the advertisement's own, and changes are made
  // on it directly.
  virtual HRESULT STDMETHODCALLTYPE get_LegacySettings(IWiFiDirectLegacySettings** value) = 0;
};

struct IWiFiDirectAdvertisementPublisherStatusChangedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* value) = 0;
  // Gives the reason when the status says the publisher was aborted.
  virtual HRESULT STDMETHODCALLTYPE get_Error(INT32* value) = 0;
};

// Runtime delegates derive from IUnknown alone, which puts Invoke in slot 3. With IInspectable as
// the base it would move to slot 6, and Windows would call the wrong method.
struct IStatusChangedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender,
                                           IWiFiDirectAdvertisementPublisherStatusChangedEventArgs* args) = 0;
};

struct IWiFiDirectAdvertisementPublisher : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Advertisement(IWiFiDirectAdvertisement** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* value) = 0;
  // The token identifies this registration and is the only way to undo it, so it has to be kept
  // until remove_StatusChanged.
  virtual HRESULT STDMETHODCALLTYPE add_StatusChanged(IStatusChangedHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_StatusChanged(EventRegistrationToken token) = 0;
  // Success means only that starting was accepted; whether the advertisement is running is learned
  // from get_Status or the status event.
  virtual HRESULT STDMETHODCALLTYPE Start() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};

// The id is all that is declared, and it is what IWiFiDirectDeviceStatics::FromIdAsync needs to
// reach the device.
struct IDeviceInformation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* value) = 0;
};

// One link in accepting a client: the event's arguments give the request, the request gives the
// device information, and its id goes to FromIdAsync, whose result is the connected device.
struct IWiFiDirectConnectionRequest : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_DeviceInformation(IDeviceInformation** value) = 0;
};

struct IWiFiDirectConnectionRequestedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionRequest(IWiFiDirectConnectionRequest** result) = 0;
};

// The arguments are borrowed for the length of the call; a handler that keeps one for later work
// must take its own reference. The call may come on a thread that Windows chooses.
struct IConnectionRequestedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IWiFiDirectConnectionRequestedEventArgs* args) = 0;
};

// A request raised while no handler is registered goes unheard, so the handler has to be in place
// before clients are invited.
struct IWiFiDirectConnectionListener : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE add_ConnectionRequested(IConnectionRequestedHandler* handler,
                                                            EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ConnectionRequested(EventRegistrationToken token) = 0;
};

// The connection lives with this object, so it has to be held for as long as the client is to stay
// connected. The status compares with connection_status_connected.
struct IWiFiDirectDevice : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_ConnectionStatus(INT32* value) = 0;
};

// Declared ahead because the operation and its handler name each other.
struct IDeviceOperation;

struct IDeviceOperationCompletedHandler : IUnknown {
  // The status is one of the async constants above, so a handler can tell success from failure
  // before asking the operation for its result.
  virtual HRESULT STDMETHODCALLTYPE Invoke(IDeviceOperation* operation, INT32 status) = 0;
};

struct IDeviceOperation : IInspectable {
  // Can be set only once for an operation. If the operation has already ended, the handler is
  // still called, so no completion is lost between starting and setting it.
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IDeviceOperationCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IDeviceOperationCompletedHandler** handler) = 0;
  // Fails while the operation is still running; after an error it returns that error's code in
  // place of a device.
  virtual HRESULT STDMETHODCALLTYPE GetResults(IWiFiDirectDevice** results) = 0;
};

// Statics belong to the class and not to an instance, so this interface is requested from the
// class's activation factory.
struct IWiFiDirectDeviceStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetDeviceSelector(HSTRING* selector) = 0;
  virtual HRESULT STDMETHODCALLTYPE FromIdAsync(HSTRING device_id, IDeviceOperation** operation) = 0;
};

// The startup task of a packaged installation.
inline constexpr GUID iid_IStartupTaskStatics = {
    0xee5b60bd, 0xa148, 0x41a7, {0xb2, 0x6e, 0xe8, 0xb8, 0x8a, 0x1e, 0x62, 0xf8}};
inline constexpr GUID iid_IStartupTask = {0xf75c23c8, 0xb5f2, 0x4f6c, {0x88, 0xdd, 0x36, 0xcb, 0x1d, 0x59, 0x9d, 0x17}};
// IAsyncOperation<StartupTask> and IAsyncOperation<StartupTaskState>
inline constexpr GUID iid_StartupTaskOperation = {
    0xcbec7a4e, 0xa046, 0x5330, {0x87, 0x3d, 0x0f, 0xce, 0x22, 0x87, 0x92, 0xfa}};
inline constexpr GUID iid_StartupTaskStateOperation = {
    0x5239a934, 0x80e2, 0x518f, {0xb8, 0x19, 0x1f, 0x31, 0x6f, 0x37, 0x9a, 0x3f}};

// No handler interface is declared for this operation, and an IUnknown pointer keeps the slot's
// shape; the end can be watched through IAsyncInfo.
struct IStartupTaskStateOperation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(INT32* state) = 0;
};

// The request to enable reports the state that resulted, which need not be enabled: the user can
// refuse, and a task the user has turned off cannot be turned on by the program. Disable takes
// effect without an operation.
struct IStartupTask : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE RequestEnableAsync(IStartupTaskStateOperation** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disable() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_State(INT32* state) = 0;
};

struct IStartupTaskOperation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
  // Hands over an interface that the caller releases, unlike the state operation above, which
  // writes a plain number.
  virtual HRESULT STDMETHODCALLTYPE GetResults(IStartupTask** task) = 0;
};

struct IStartupTaskStatics : IInspectable {
  // Keeps slot 6 so that GetAsync falls in slot 7; its result is left loosely typed.
  virtual HRESULT STDMETHODCALLTYPE GetForCurrentPackageAsync(IInspectable** operation) = 0;
  // The task id must be one declared in the package's manifest, otherwise there is no task to
  // return.
  virtual HRESULT STDMETHODCALLTYPE GetAsync(HSTRING task_id, IStartupTaskOperation** operation) = 0;
};

// How a packaged copy was started.
inline constexpr GUID iid_IAppInstanceStatics = {
    0x9d11e77f, 0x9ea6, 0x47af, {0xa6, 0xec, 0x46, 0x78, 0x4c, 0x5b, 0xa2, 0x54}};
inline constexpr GUID iid_IActivatedEventArgs = {
    0xcf651713, 0xcd08, 0x4fd8, {0xb6, 0x97, 0xa2, 0x81, 0xb6, 0x54, 0x4e, 0x2e}};

// The kind tells an ordinary launch from others, such as a start by the startup task.
struct IActivatedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Kind(INT32* kind) = 0;
};

struct IAppInstanceStatics : IInspectable {
  // Holds its place in the table so that GetActivatedEventArgs is reached at the right slot.
  virtual HRESULT STDMETHODCALLTYPE get_RecommendedInstance(IInspectable** instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActivatedEventArgs(IActivatedEventArgs** arguments) = 0;
};

// Cameras: enumeration, capture, frame reading and the bitmaps frames arrive in.
inline constexpr GUID iid_IDeviceInformationStatics = {
    0xc17f100e, 0x3a46, 0x4a78, {0x80, 0x13, 0x76, 0x9d, 0xc9, 0xb9, 0x73, 0x90}};
inline constexpr GUID iid_IEnclosureLocation = {0x42340a27, 0x5810, 0x459c, {0xaa, 0xbb, 0xc6, 0x5e, 0x1f, 0x81, 0x3e, 0xcf}};
inline constexpr GUID iid_IMediaCapture = {0xc61afbb4, 0xfb10, 0x4a34, {0xac, 0x18, 0xca, 0x80, 0xd9, 0xc8, 0xe7, 0xee}};
// Features added to a runtime class later sit in numbered interfaces on the same object, so the
// existing capture object is queried for this id; a system without them refuses the query.
inline constexpr GUID iid_IMediaCapture5 = {0xda787c22, 0x3a9b, 0x4720, {0xa7, 0x1e, 0x97, 0x90, 0x0a, 0x31, 0x6e, 0x5a}};
inline constexpr GUID iid_IMediaCaptureInitializationSettings = {
    0x9782ba70, 0xea65, 0x4900, {0x93, 0x56, 0x8c, 0xa8, 0x87, 0x72, 0x6b, 0xfc}};
inline constexpr GUID iid_IMediaCaptureInitializationSettings5 = {
    0xd5a2e3b8, 0x2626, 0x4e94, {0xb7, 0xb3, 0x53, 0x08, 0xa0, 0xf6, 0x4b, 0x1a}};
inline constexpr GUID iid_IMediaFrameReader2 = {0x871127b3, 0x8531, 0x4050, {0x87, 0xcc, 0xa1, 0x37, 0x33, 0xcf, 0x3e, 0x9b}};
inline constexpr GUID iid_ISoftwareBitmapStatics = {
    0xdf0385db, 0x672f, 0x4a9d, {0x80, 0x6e, 0xc2, 0x44, 0x2f, 0x34, 0x3e, 0x86}};
inline constexpr GUID iid_IMemoryBuffer = {0xfbc4dd2a, 0x245b, 0x11e4, {0xaf, 0x98, 0x68, 0x94, 0x23, 0x26, 0x0c, 0xf8}};
// A plain COM interface outside the runtime's type system; it is obtained by querying a buffer
// reference, not the buffer.
inline constexpr GUID iid_IMemoryBufferByteAccess = {
    0x5b0d3235, 0x4dba, 0x4d44, {0x86, 0x5e, 0x8f, 0x1d, 0x0e, 0x4f, 0xd0, 0x4d}};
// IIterable<IKeyValuePair<String, MediaFrameSource>>
inline constexpr GUID iid_FrameSourceIterable = {
    0xa038e80f, 0x0b3d, 0x5cd4, {0x84, 0x9d, 0x13, 0x03, 0x6e, 0x1f, 0x50, 0x6e}};

inline constexpr INT32 device_class_video_capture = 4;
inline constexpr INT32 panel_front = 1;
inline constexpr INT32 streaming_capture_video = 2;
// Asks for frames in ordinary memory instead of graphics surfaces, so that they arrive as software
// bitmaps whose bytes can be read.
inline constexpr INT32 memory_preference_cpu = 1;
inline constexpr INT32 frame_source_kind_color = 2;
// In this mode a slow reader skips to the newest frame instead of working through a queue of old
// ones.
inline constexpr INT32 acquisition_realtime = 0;
// Four bytes a pixel in the order blue, green, red, alpha, so 640 pixels fill 2560 bytes before
// any padding of the row.
inline constexpr INT32 pixel_format_bgra8 = 87;
inline constexpr INT32 buffer_access_read = 0;

// IAsyncOperation<T> for an object result, and for an enumeration or number result.
template <typename Result>
struct IObjectOperation : IInspectable {
  // The handler is untyped in this template, so one declaration serves for any result; the result
  // type changes only what GetResults points to, never the table's layout.
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(Result** results) = 0;
};
struct INumberOperation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
  // Writes the number into the caller's variable, so there is nothing to release afterwards.
  virtual HRESULT STDMETHODCALLTYPE GetResults(INT32* results) = 0;
};

// IVectorView<T>
template <typename Item>
struct IVectorView : IInspectable {
  // Indices run from 0 to one less than get_Size; anything beyond fails. Each item returned
  // carries a reference the caller releases.
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, Item** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};

// IKeyValuePair<String, V>, IIterator<T> and IIterable<T>
template <typename Value>
struct IStringKeyValuePair : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Key(HSTRING* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(Value** value) = 0;
};
// A new iterator already stands on the first item, so the loop tests get_HasCurrent before moving.
// With two items, it reads the first, MoveNext says true, it reads the second, and MoveNext says
// false. An empty collection gives false at the start.
template <typename Item>
struct IIterator : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Current(Item** current) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* has_current) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext(boolean* has_current) = 0;
};
// The map from get_FrameSources comes back loosely typed and is queried for
// iid_FrameSourceIterable before it can be walked with this interface.
template <typename Item>
struct IIterable : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE First(IIterator<Item>** first) = 0;
};

struct IEnclosureLocation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_InDock(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_InLid(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Panel(INT32* value) = 0;
};

// The whole of IDeviceInformation up to the enclosure (IDeviceInformation above has only its id).
struct ICameraInformation : IInspectable {
  // The interface is the one declared as IDeviceInformation above, so iid_IDeviceInformation
  // serves for both structs.
  virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDefault(boolean* value) = 0;
  // Can succeed with a null location, as for external cameras whose position is unknown, so the
  // pointer needs a test before get_Panel is called.
  virtual HRESULT STDMETHODCALLTYPE get_EnclosureLocation(IEnclosureLocation** value) = 0;
};

// Overloads share a name in the runtime but take separate slots here, so each has its own name.
// The first three hold places, and the fourth lists the devices of one class.
struct IDeviceInformationStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateFromIdAsync(HSTRING id, IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFromIdAsyncAdditionalProperties(HSTRING id, IInspectable* properties,
                                                                           IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllAsync(IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllAsyncDeviceClass(
      INT32 device_class, IObjectOperation<IVectorView<ICameraInformation>>** operation) = 0;
};

// The setters come before the getters here, the reverse of the Wi-Fi interfaces. Swapping a pair
// would hand a string where the callee expects an address to write to.
struct IMediaCaptureInitializationSettings : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_AudioDeviceId(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AudioDeviceId(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_VideoDeviceId(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoDeviceId(HSTRING* value) = 0;
  // The default mode captures sound too and therefore needs the microphone;
  // streaming_capture_video limits the request to the camera.
  virtual HRESULT STDMETHODCALLTYPE put_StreamingCaptureMode(INT32 value) = 0;
};

// A second interface on the same settings object, obtained by querying it. Its values have to be
// set before the settings are given to InitializeWithSettingsAsync.
struct IMediaCaptureInitializationSettings5 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_SourceGroup(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SourceGroup(IInspectable* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SharingMode(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SharingMode(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MemoryPreference(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MemoryPreference(INT32 value) = 0;
};

struct IMediaCapture : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE InitializeAsync(IInspectable** action) = 0;
  // The returned action has no result of its own; it is queried for IAsyncInfo to learn when it
  // ended and whether it failed. Frame sources are available only after it succeeds.
  virtual HRESULT STDMETHODCALLTYPE InitializeWithSettingsAsync(IMediaCaptureInitializationSettings* settings,
                                                                IInspectable** action) = 0;
};

// Width and height are in pixels and say nothing of row length in memory, which comes from the
// plane description's stride.
struct IVideoMediaFrameFormat : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_MediaFrameFormat(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DepthFormat(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Width(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Height(UINT32* value) = 0;
};

struct IMediaFrameFormat : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_MajorType(HSTRING* value) = 0;
  // A text name for the pixel layout or compression, such as NV12 or MJPG, so formats of equal
  // size can still differ here.
  virtual HRESULT STDMETHODCALLTYPE get_Subtype(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FrameRate(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Properties(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoFormat(IVideoMediaFrameFormat** value) = 0;
};

struct IMediaFrameSourceInfo : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaStreamType(INT32* value) = 0;
  // A camera can offer infrared or depth sources beside its colour one; comparing with
  // frame_source_kind_color tells them apart.
  virtual HRESULT STDMETHODCALLTYPE get_SourceKind(INT32* value) = 0;
};

struct IMediaFrameSource : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Info(IMediaFrameSourceInfo** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Controller(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedFormats(IVectorView<IMediaFrameFormat>** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentFormat(IMediaFrameFormat** value) = 0;
  // The format should be one taken from this source's own get_SupportedFormats list, not built by
  // hand or borrowed from another source.
  virtual HRESULT STDMETHODCALLTYPE SetFormatAsync(IMediaFrameFormat* format, IInspectable** action) = 0;
};

// Plain data that the callee fills in, so field order and size matter as vtable order does
// elsewhere. Row y starts at StartIndex + y * Stride: with start 0, stride 2560 and four-byte
// pixels, the pixel at x 10, y 2 is at 5120 + 40 = 5160. The stride can exceed the width in bytes.
struct IBitmapPlaneDescription {
  INT32 StartIndex;
  INT32 Width;
  INT32 Height;
  INT32 Stride;
};

// Describes the layout of a locked bitmap but holds no pointer to its bytes; for those it is
// queried for IMemoryBuffer. BGRA8 has a single plane, index 0.
struct IBitmapBuffer : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetPlaneCount(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPlaneDescription(INT32 index, IBitmapPlaneDescription* value) = 0;
};

// Keeps the memory reachable; a pointer taken through it stays valid only until the reference is
// closed or released.
struct IMemoryBufferReference : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) = 0;
};

struct IMemoryBuffer : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateReference(IMemoryBufferReference** reference) = 0;
};

struct IMemoryBufferByteAccess : IUnknown {
  // The pointer is borrowed and must not be freed. The capacity is in bytes and bounds whatever
  // the plane description leads a reader to touch.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* capacity) = 0;
};

struct ISoftwareBitmap : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_BitmapPixelFormat(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BitmapAlphaMode(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PixelWidth(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PixelHeight(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(boolean* value) = 0;
  // As in the capture settings, the setters for resolution come first. The four are declared only
  // to bring LockBuffer to its place.
  virtual HRESULT STDMETHODCALLTYPE put_DpiX(DOUBLE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DpiX(DOUBLE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DpiY(DOUBLE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DpiY(DOUBLE* value) = 0;
  // The bitmap stays locked until the buffer and the references made from it are closed, so both
  // are given up before the bitmap is used again.
  virtual HRESULT STDMETHODCALLTYPE LockBuffer(INT32 mode, IBitmapBuffer** buffer) = 0;
};

struct ISoftwareBitmapStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap* source, ISoftwareBitmap** copy) = 0;
  // Produces a new bitmap that the caller owns and leaves the source as it was, so a frame in
  // another layout can be brought to pixel_format_bgra8 before reading.
  virtual HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap* source, INT32 format, ISoftwareBitmap** converted) = 0;
};

struct IVideoMediaFrame : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_FrameReference(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoFormat(IVideoMediaFrameFormat** value) = 0;
  // Can succeed with null when the frame lives on a graphics surface, so the pointer is to be
  // tested as well as the return code.
  virtual HRESULT STDMETHODCALLTYPE get_SoftwareBitmap(ISoftwareBitmap** value) = 0;
};

// A frame holds one of the reader's limited buffers, so keeping references for long can stop new
// frames from coming. Closing it through IClosable returns the buffer without waiting for the last
// reference.
struct IMediaFrameReference : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_SourceKind(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Format(IMediaFrameFormat** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SystemRelativeTime(IInspectable** value) = 0;
  // Counted in units of 100 nanoseconds, so 10,000,000 is one second.
  virtual HRESULT STDMETHODCALLTYPE get_Duration(INT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Properties(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BufferMediaFrame(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VideoMediaFrame(IVideoMediaFrame** value) = 0;
};

struct IMediaFrameReader : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE add_FrameArrived(IUnknown* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameArrived(EventRegistrationToken token) = 0;
  // Succeeds with a null frame when nothing new has arrived, which is not an error.
  virtual HRESULT STDMETHODCALLTYPE TryAcquireLatestFrame(IMediaFrameReference** frame) = 0;
  // The operation can complete and still report that the reader did not start: its number is a
  // start status, where 0 means success.
  virtual HRESULT STDMETHODCALLTYPE StartAsync(INumberOperation** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopAsync(IInspectable** action) = 0;
};

// Another interface on the same reader object, reached by querying it for iid_IMediaFrameReader2.
struct IMediaFrameReader2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_AcquisitionMode(INT32 value) = 0;
};

struct IMediaCapture5 : IInspectable {
  // This and the next two methods only hold slots 6 to 8, so that get_FrameSources is called at
  // slot 9.
  virtual HRESULT STDMETHODCALLTYPE RemoveEffectAsync(IInspectable* effect, IInspectable** action) = 0;
  virtual HRESULT STDMETHODCALLTYPE PauseRecordWithResultAsync(INT32 behaviour, IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopRecordWithResultAsync(IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FrameSources(IInspectable** map) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFrameReaderAsync(IMediaFrameSource* source, IInspectable** operation) = 0;
  // The subtype names the layout in which frames are wanted, and the reader converts to it where
  // it can. The source must come from the same capture object.
  virtual HRESULT STDMETHODCALLTYPE CreateFrameReaderWithSubtypeAsync(
      IMediaFrameSource* source, HSTRING subtype, IObjectOperation<IMediaFrameReader>** operation) = 0;
};

}  // namespace quillimar::winrt
