// Picture decoding through the Windows Imaging Component.
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <climits>

#include "core/os/com_apartment.h"
#include "core/scan/picture.h"

namespace quillimar::scan {

namespace {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace

std::optional<Frame> decode_picture(ByteView file_bytes) {
  if (file_bytes.empty() || file_bytes.size() > static_cast<std::size_t>(UINT_MAX)) return std::nullopt;
  os::ComApartment apartment;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.put()))))
    return std::nullopt;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file_bytes.data()),
                                          static_cast<DWORD>(file_bytes.size()))))
    return std::nullopt;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put())))
    return std::nullopt;
  ComPtr<IWICBitmapFrameDecode> source;
  if (FAILED(decoder->GetFrame(0, source.put()))) return std::nullopt;
  ComPtr<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, source.get(), converted.put())))
    return std::nullopt;
  UINT width = 0, height = 0;
  if (FAILED(converted->GetSize(&width, &height)) || width == 0 || height == 0 || width > INT_MAX / 4 ||
      height > INT_MAX || static_cast<std::uint64_t>(width) * height > max_picture_pixels)
    return std::nullopt;
  Frame frame;
  frame.width = static_cast<int>(width);
  frame.height = static_cast<int>(height);
  frame.bgra.resize(static_cast<std::size_t>(width) * height * 4);
  if (frame.bgra.size() > UINT_MAX ||
      FAILED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(frame.bgra.size()), frame.bgra.data())))
    return std::nullopt;
  flatten_onto_white(frame);
  return frame;
}

}  // namespace quillimar::scan
