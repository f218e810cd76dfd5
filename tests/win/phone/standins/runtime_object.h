#pragma once
// The common part of the stand-in runtime objects: reference counting, IInspectable, and the
// interfaces an object answers to besides IUnknown, IInspectable and IAgileObject (every one
// may be called from any thread).
#include <windows.h>
#include <inspectable.h>

#include "win/os/winrt_declarations.h"

namespace quillimar::standin {

template <typename First, typename... More>
class RuntimeObject : public First, public More... {
 public:
  RuntimeObject() = default;
  RuntimeObject(const RuntimeObject&) = delete;
  RuntimeObject& operator=(const RuntimeObject&) = delete;
  virtual ~RuntimeObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, __uuidof(IInspectable)) ||
        IsEqualGUID(iid, winrt::iid_IAgileObject))
      *out = static_cast<First*>(this);
    else
      *out = interface_for(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&count_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&count_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
    *name = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    *level = BaseTrust;
    return S_OK;
  }

 protected:
  // The object as the interface with this id, or nothing.
  virtual void* interface_for(REFIID iid) = 0;

 private:
  LONG count_ = 1;
};

}  // namespace quillimar::standin
