/*
 * Blocks the calling thread by alternating status reads with short sleeps, reading first so that
 * an already finished operation returns without any pause.
 */
#include "win/os/winrt_support.h"

namespace quillimar::winrt {

HRESULT wait_for_async(IInspectable* operation, DWORD limit_ms) {
  Microsoft::WRL::ComPtr<IAsyncInfo> info;
  HRESULT hr = operation->QueryInterface(iid_IAsyncInfo, reinterpret_cast<void**>(info.GetAddressOf()));
  if (FAILED(hr)) return hr;
  constexpr DWORD pause_ms = 10;
  for (DWORD waited = 0;; waited += pause_ms) {
    INT32 status = 0;
    hr = info->get_Status(&status);
    if (FAILED(hr)) return hr;
    if (status == async_completed) return S_OK;
    if (status == async_cancelled) return E_ABORT;
    if (status == async_error) {
      HRESULT error = E_FAIL;
      info->get_ErrorCode(&error);
      return error;
    }
    // With a limit of 25, reads happen at 0, 10, 20 and 30, and the last one times out.
    if (waited >= limit_ms) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    Sleep(pause_ms);
  }
}

}  // namespace quillimar::winrt
