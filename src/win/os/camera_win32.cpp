// The camera classes of the Windows runtime behind the camera loop's interface.
#include <span>

#include "win/os/desktop_vocabulary.h"
#include "win/os/connect_system_win32.h"
#include "win/os/winrt_support.h"

namespace quillimar::win::os {

namespace {

using Microsoft::WRL::ComPtr;
using camera::Result;

// Keeps the bit pattern, so a failure code, negative as an HRESULT, comes out in its usual 0x8...
// form.
std::uint32_t code_of(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

template <typename T>
Result<T> failed(HRESULT hr) {
  return Result<T>::failed(code_of(hr));
}

// Closes a runtime object now instead of waiting for its last reference to go. A null object, or
// one without IClosable, counts as success, so callers can pass whatever they got as far as
// creating.
template <typename Interface>
HRESULT close(const ComPtr<Interface>& object) {
  ComPtr<winrt::IClosable> closable;
  if (!object || FAILED(winrt::query(object.Get(), winrt::iid_IClosable, closable))) return S_OK;
  return closable->Close();
}

// Waits for an asynchronous action whose result is only success or failure.
HRESULT wait_for_action(HRESULT started, const ComPtr<IInspectable>& action) {
  // The action parameter has to be a reference: callers fill it in while computing the first
  // argument, and a copy might be taken before that call has run. It is read only when the start
  // succeeded.
  if (FAILED(started)) return started;
  return winrt::wait_for_async(action.Get());
}

// A copy of a bitmap's pixels as BGRA; nothing when they can't be had.
std::optional<scan::Frame> to_bgra_frame(const ComPtr<winrt::ISoftwareBitmap>& source) {
  ComPtr<winrt::ISoftwareBitmap> bitmap = source;
  INT32 format = 0;
  if (FAILED(bitmap->get_BitmapPixelFormat(&format))) return std::nullopt;
  // Converting makes a second bitmap and leaves the source alone, which the caller still has to
  // close.
  if (format != winrt::pixel_format_bgra8) {
    ComPtr<winrt::ISoftwareBitmapStatics> statics;
    ComPtr<winrt::ISoftwareBitmap> converted;
    if (FAILED(winrt::factory("Windows.Graphics.Imaging.SoftwareBitmap", winrt::iid_ISoftwareBitmapStatics, statics)) ||
        FAILED(statics->Convert(source.Get(), winrt::pixel_format_bgra8, &converted)))
      return std::nullopt;
    bitmap = converted;
  }
  INT32 width = 0, height = 0;
  ComPtr<winrt::IBitmapBuffer> buffer;
  winrt::IBitmapPlaneDescription plane{};
  ComPtr<winrt::IMemoryBuffer> memory;
  ComPtr<winrt::IMemoryBufferReference> reference;
  ComPtr<winrt::IMemoryBufferByteAccess> bytes;
  BYTE* data = nullptr;
  UINT32 capacity = 0;
  std::optional<scan::Frame> frame;
  // Each step needs the result of the one before, and the first failure ends the chain with frame
  // still empty. The sign checks come before the casts to unsigned, and StartIndex must not exceed
  // capacity, or the subtraction below would wrap round.
  if (SUCCEEDED(bitmap->get_PixelWidth(&width)) && SUCCEEDED(bitmap->get_PixelHeight(&height)) &&
      SUCCEEDED(bitmap->LockBuffer(winrt::buffer_access_read, &buffer)) &&
      SUCCEEDED(buffer->GetPlaneDescription(0, &plane)) &&
      SUCCEEDED(winrt::query(buffer.Get(), winrt::iid_IMemoryBuffer, memory)) &&
      SUCCEEDED(memory->CreateReference(&reference)) &&
      SUCCEEDED(winrt::query(reference.Get(), winrt::iid_IMemoryBufferByteAccess, bytes)) &&
      SUCCEEDED(bytes->GetBuffer(&data, &capacity)) && data != nullptr && plane.StartIndex >= 0 &&
      plane.Stride > 0 && static_cast<UINT32>(plane.StartIndex) <= capacity) {
    // The span points into the locked buffer, so the frame has to be built before the closes
    // below. Stride is the distance between rows in bytes and can exceed four times the width: 638
    // pixels fill 2552 bytes, but a row may take up 2560.
    const std::span<const std::uint8_t> pixels(data + plane.StartIndex, capacity - static_cast<UINT32>(plane.StartIndex));
    frame = scan::frame_from_bgra_rows(pixels, width, height, static_cast<std::size_t>(plane.Stride));
  }
  // Runs after a failure as well, since close accepts null; otherwise the bitmap would stay
  // locked. The reference goes before the buffer it came from.
  close(reference);
  close(buffer);
  return frame;
}

// One opened camera. The calls build on each other: select_colour_source must have returned true
// before the formats are listed or the reader started, set_format takes an index from
// supported_formats, and latest_frame needs the reader that start_reader creates. After stop the
// object has no camera left and cannot be started again.
class WindowsCapture final : public camera::CameraCapture {
 public:
  explicit WindowsCapture(ComPtr<winrt::IMediaCapture> capture) : capture_(std::move(capture)) {}
  // A stop that was already called does no harm here: reading_ is false and the pointers are null,
  // so nothing is closed twice.
  ~WindowsCapture() override { stop(); }

  // Takes the first colour source. False means that none was found, while a failed result means
  // that the sources could not be listed.
  Result<bool> select_colour_source() override {
    ComPtr<winrt::IMediaCapture5> capture;
    ComPtr<IInspectable> map;
    ComPtr<winrt::IIterable<winrt::IStringKeyValuePair<winrt::IMediaFrameSource>>> sources;
    ComPtr<winrt::IIterator<winrt::IStringKeyValuePair<winrt::IMediaFrameSource>>> walk;
    HRESULT hr = winrt::query(capture_.Get(), winrt::iid_IMediaCapture5, capture);
    if (SUCCEEDED(hr)) hr = capture->get_FrameSources(&map);
    if (SUCCEEDED(hr)) hr = winrt::query(map.Get(), winrt::iid_FrameSourceIterable, sources);
    if (SUCCEEDED(hr)) hr = sources->First(&walk);
    if (FAILED(hr)) return failed<bool>(hr);
    boolean more = false;
    for (walk->get_HasCurrent(&more); more; walk->MoveNext(&more)) {
      ComPtr<winrt::IStringKeyValuePair<winrt::IMediaFrameSource>> pair;
      ComPtr<winrt::IMediaFrameSource> source;
      ComPtr<winrt::IMediaFrameSourceInfo> info;
      INT32 kind = -1;
      // A source that cannot be asked for its kind is passed over like one of another kind, so a
      // single bad source does not rule out the camera.
      if (FAILED(walk->get_Current(&pair)) || FAILED(pair->get_Value(&source)) || FAILED(source->get_Info(&info)) ||
          FAILED(info->get_SourceKind(&kind)) || kind != winrt::frame_source_kind_color)
        continue;
      source_ = source;
      return Result<bool>::ok(true);
    }
    return Result<bool>::ok(false);
  }

  std::vector<camera::VideoFormat> supported_formats() override {
    formats_.clear();
    std::vector<camera::VideoFormat> out;
    ComPtr<winrt::IVectorView<winrt::IMediaFrameFormat>> list;
    UINT32 count = 0;
    if (FAILED(source_->get_SupportedFormats(&list)) || FAILED(list->get_Size(&count))) return out;
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<winrt::IMediaFrameFormat> format;
      ComPtr<winrt::IVideoMediaFrameFormat> video;
      camera::VideoFormat size;
      if (SUCCEEDED(list->GetAt(i, &format)) && SUCCEEDED(format->get_VideoFormat(&video)) && video) {
        video->get_Width(&size.width);
        video->get_Height(&size.height);
      }
      // Added even when its details could not be read, so that an index into the returned list
      // picks the same entry here. The size then keeps its default values, and a null format is
      // refused by set_format.
      formats_.push_back(format);
      out.push_back(size);
    }
    return out;
  }

  void set_format(std::size_t index) override {
    if (index >= formats_.size() || !formats_[index]) return;
    ComPtr<IInspectable> action;
    // The result is dropped: the caller is not told of a refused format, and reading goes on with
    // the one the source has.
    wait_for_action(source_->SetFormatAsync(formats_[index].Get(), &action), action);
  }

  Result<int> start_reader() override {
    ComPtr<winrt::IMediaCapture5> capture;
    ComPtr<winrt::IObjectOperation<winrt::IMediaFrameReader>> creating;
    ComPtr<winrt::IMediaFrameReader2> mode;
    ComPtr<winrt::INumberOperation> starting;
    INT32 status = 0;
    HRESULT hr = winrt::query(capture_.Get(), winrt::iid_IMediaCapture5, capture);
    // Asks for BGRA8 so that to_bgra_frame can normally copy the pixels without converting them.
    if (SUCCEEDED(hr))
      hr = capture->CreateFrameReaderWithSubtypeAsync(source_.Get(), winrt::HString("BGRA8").get(), &creating);
    if (SUCCEEDED(hr)) hr = winrt::wait_for_async(creating.Get());
    if (SUCCEEDED(hr)) hr = creating->GetResults(&reader_);
    // Realtime acquisition favours the newest frame over a backlog. It is optional: a reader
    // without this interface leaves hr untouched and starts in its default mode.
    if (SUCCEEDED(hr) && SUCCEEDED(winrt::query(reader_.Get(), winrt::iid_IMediaFrameReader2, mode)))
      mode->put_AcquisitionMode(winrt::acquisition_realtime);
    if (SUCCEEDED(hr)) hr = reader_->StartAsync(&starting);
    if (SUCCEEDED(hr)) hr = winrt::wait_for_async(starting.Get());
    if (SUCCEEDED(hr)) hr = starting->GetResults(&status);
    if (FAILED(hr)) return failed<int>(hr);
    // A start that completes with another status is still an ok result carrying that status, so
    // the caller has to compare it. reading_ then stays false, and stop does not wait for a reader
    // that never ran.
    reading_ = status == camera::start_status_success;
    return Result<int>::ok(status);
  }

  // An ok result without a frame means that there is nothing new yet or that the pixels could not
  // be had; only a failing acquire call gives a failed result.
  Result<std::optional<scan::Frame>> latest_frame() override {
    ComPtr<winrt::IMediaFrameReference> reference;
    const HRESULT hr = reader_->TryAcquireLatestFrame(&reference);
    if (FAILED(hr)) return failed<std::optional<scan::Frame>>(hr);
    std::optional<scan::Frame> frame;
    ComPtr<winrt::IVideoMediaFrame> video;
    ComPtr<winrt::ISoftwareBitmap> bitmap;
    if (reference && SUCCEEDED(reference->get_VideoMediaFrame(&video)) && video &&
        SUCCEEDED(video->get_SoftwareBitmap(&bitmap)) && bitmap) {
      // The frame reference is given up before the pixels are copied, the bitmap only afterwards,
      // because the copy reads from it.
      close(reference);
      frame = to_bgra_frame(bitmap);
      close(bitmap);
    } else {
      close(reference);
    }
    return Result<std::optional<scan::Frame>>::ok(std::move(frame));
  }

  void stop() override {
    // Waits for the reader to stop before closing it, and closes the capture last, since the
    // reader and the source came from it.
    if (reading_) {
      ComPtr<IInspectable> action;
      wait_for_action(reader_->StopAsync(&action), action);
      reading_ = false;
    }
    close(reader_);
    reader_.Reset();
    source_.Reset();
    formats_.clear();
    close(capture_);
    capture_.Reset();
  }

 private:
  ComPtr<winrt::IMediaCapture> capture_;
  ComPtr<winrt::IMediaFrameSource> source_;
  // Same order and length as the list supported_formats last returned.
  std::vector<ComPtr<winrt::IMediaFrameFormat>> formats_;
  ComPtr<winrt::IMediaFrameReader> reader_;
  // True from a successful start until stop; decides whether StopAsync is needed.
  bool reading_ = false;
};

// Lists and opens cameras. It keeps no state, and both methods hold up the calling thread until
// the asynchronous work is done.
class WindowsCameras final : public camera::CameraSystem {
 public:
  Result<std::vector<camera::CameraDevice>> find_cameras() override {
    using Devices = winrt::IVectorView<winrt::ICameraInformation>;
    ComPtr<winrt::IDeviceInformationStatics> statics;
    ComPtr<winrt::IObjectOperation<Devices>> finding;
    ComPtr<Devices> devices;
    UINT32 count = 0;
    HRESULT hr = winrt::factory("Windows.Devices.Enumeration.DeviceInformation", winrt::iid_IDeviceInformationStatics,
                                statics);
    if (SUCCEEDED(hr)) hr = statics->FindAllAsyncDeviceClass(winrt::device_class_video_capture, &finding);
    if (SUCCEEDED(hr)) hr = winrt::wait_for_async(finding.Get());
    if (SUCCEEDED(hr)) hr = finding->GetResults(&devices);
    // Without a device list the count stays 0, which gives an ok result with no cameras.
    if (SUCCEEDED(hr) && devices) hr = devices->get_Size(&count);
    if (FAILED(hr)) return failed<std::vector<camera::CameraDevice>>(hr);
    std::vector<camera::CameraDevice> cameras;
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<winrt::ICameraInformation> device;
      HSTRING id = nullptr;
      if (FAILED(devices->GetAt(i, &device)) || FAILED(device->get_Id(&id))) continue;
      camera::CameraDevice found;
      found.id = winrt::text_of(id);
      // The string from get_Id belongs to this code, so it is freed once its text has been taken.
      WindowsDeleteString(id);
      ComPtr<winrt::IEnclosureLocation> location;
      INT32 panel = 0;
      // The call can succeed and still give no location, as for a camera that is not built into
      // the device, so the pointer is tested too. front_panel is then false, which means "not
      // known to be in front".
      found.has_location = SUCCEEDED(device->get_EnclosureLocation(&location)) && location;
      found.front_panel = found.has_location && SUCCEEDED(location->get_Panel(&panel)) && panel == winrt::panel_front;
      cameras.push_back(std::move(found));
    }
    return Result<std::vector<camera::CameraDevice>>::ok(std::move(cameras));
  }

  Result<std::unique_ptr<camera::CameraCapture>> open(const std::string& device_id, camera::SharingMode mode) override {
    ComPtr<winrt::IMediaCaptureInitializationSettings> settings;
    ComPtr<winrt::IMediaCaptureInitializationSettings5> more;
    ComPtr<winrt::IMediaCapture> capture;
    ComPtr<IInspectable> action;
    // The values of the runtime's sharing modes: 0 is exclusive control, 1 is shared and
    // read-only.
    const INT32 sharing = mode == camera::SharingMode::exclusive_control ? 0 : 1;
    HRESULT hr = winrt::activate("Windows.Media.Capture.MediaCaptureInitializationSettings",
                                 winrt::iid_IMediaCaptureInitializationSettings, settings);
    if (SUCCEEDED(hr)) hr = settings->put_VideoDeviceId(winrt::HString(device_id).get());
    if (SUCCEEDED(hr)) hr = settings->put_StreamingCaptureMode(winrt::streaming_capture_video);
    if (SUCCEEDED(hr)) hr = winrt::query(settings.Get(), winrt::iid_IMediaCaptureInitializationSettings5, more);
    // Frames in CPU memory arrive as software bitmaps, the only kind latest_frame reads; frames in
    // graphics memory would come as surfaces instead.
    if (SUCCEEDED(hr)) hr = more->put_MemoryPreference(winrt::memory_preference_cpu);
    if (SUCCEEDED(hr)) hr = more->put_SharingMode(sharing);
    if (SUCCEEDED(hr)) hr = winrt::activate("Windows.Media.Capture.MediaCapture", winrt::iid_IMediaCapture, capture);
    // The settings must be complete by now, because initialising is what applies them to the
    // camera.
    if (SUCCEEDED(hr)) hr = wait_for_action(capture->InitializeWithSettingsAsync(settings.Get(), &action), action);
    if (FAILED(hr)) {
      // The capture object may exist although initialising it failed, and no WindowsCapture owns
      // it yet to close it.
      close(capture);
      return failed<std::unique_ptr<camera::CameraCapture>>(hr);
    }
    return Result<std::unique_ptr<camera::CameraCapture>>::ok(std::make_unique<WindowsCapture>(std::move(capture)));
  }
};

}  // namespace

std::unique_ptr<camera::CameraSystem> system_cameras() { return std::make_unique<WindowsCameras>(); }

}  // namespace quillimar::win::os
