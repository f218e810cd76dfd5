/*
 * Reads and changes whether the program starts at sign-in, either through a string value under the
 * current user's registry key or through the startup task of a packaged copy. The task methods
 * each look the task up afresh with find_task and then act on it. Calls that report a result give
 * 0 for success and otherwise an error code in HRESULT form.
 */
#include "win/os/sign_in_start_win32.h"

#include "win/os/windows_text.h"
#include "win/os/winrt_support.h"

namespace quillimar::win::os {

namespace {

using Microsoft::WRL::ComPtr;

// Success codes other than S_OK also become 0: S_FALSE, which is 1, gives 0, while E_FAIL stays
// 0x80004005.
std::uint32_t code_of(HRESULT hr) { return FAILED(hr) ? static_cast<std::uint32_t>(hr) : 0; }

// Windows may ask the person first.
constexpr DWORD consent_limit_ms = 120'000;

class WindowsStartup final : public sign_in::StartupSystem {
 public:
  bool run_value_exists() override {
    // With no buffer given, this only tests that the value exists and is a string; a value of
    // another type counts as missing.
    return RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  }

  std::uint32_t set_run_value(const std::string& data) override {
    const std::wstring value = wide(data);
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), REG_SZ, value.c_str(),
                                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // Registry errors are wrapped to match the task methods: 5, access denied, becomes 0x80070005.
    return status == ERROR_SUCCESS ? 0 : static_cast<std::uint32_t>(HRESULT_FROM_WIN32(status));
  }

  void delete_run_value() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str()); }

  std::uint32_t task_state(std::int32_t& state) override {
    ComPtr<winrt::IStartupTask> task;
    HRESULT hr = find_task(task);
    if (SUCCEEDED(hr)) hr = task->get_State(&state);
    return code_of(hr);
  }

  std::uint32_t request_task_enable(std::int32_t& state) override {
    ComPtr<winrt::IStartupTask> task;
    ComPtr<winrt::IStartupTaskStateOperation> operation;
    HRESULT hr = find_task(task);
    if (SUCCEEDED(hr)) hr = task->RequestEnableAsync(&operation);
    // Blocks the calling thread until the person answers or the limit passes; GetResults is valid
    // only after the operation has completed.
    if (SUCCEEDED(hr)) hr = winrt::wait_for_async(operation.Get(), consent_limit_ms);
    if (SUCCEEDED(hr)) hr = operation->GetResults(&state);
    return code_of(hr);
  }

  std::uint32_t disable_task() override {
    ComPtr<winrt::IStartupTask> task;
    HRESULT hr = find_task(task);
    if (SUCCEEDED(hr)) hr = task->Disable();
    return code_of(hr);
  }

 private:
  static HRESULT find_task(ComPtr<winrt::IStartupTask>& task) {
    ComPtr<winrt::IStartupTaskStatics> statics;
    ComPtr<winrt::IStartupTaskOperation> operation;
    HRESULT hr = winrt::factory("Windows.ApplicationModel.StartupTask", winrt::iid_IStartupTaskStatics, statics);
    if (SUCCEEDED(hr)) hr = statics->GetAsync(winrt::HString(sign_in::startup_task_id).get(), &operation);
    if (SUCCEEDED(hr)) hr = winrt::wait_for_async(operation.Get());
    if (SUCCEEDED(hr)) hr = operation->GetResults(&task);
    return hr;
  }

  const std::wstring key_ = wide(sign_in::run_key);
  const std::wstring name_ = wide(sign_in::run_value_name);
};

}  // namespace

std::unique_ptr<sign_in::StartupSystem> windows_startup_system() { return std::make_unique<WindowsStartup>(); }

std::optional<int> packaged_activation_kind() {
  ComPtr<winrt::IAppInstanceStatics> statics;
  ComPtr<winrt::IActivatedEventArgs> activation;
  INT32 kind = 0;
  // Each call needs the object the one before it gave, so the first failure stops the chain. The
  // call can also succeed with no arguments object, which is tested separately.
  if (FAILED(winrt::factory("Windows.ApplicationModel.AppInstance", winrt::iid_IAppInstanceStatics, statics)) ||
      FAILED(statics->GetActivatedEventArgs(&activation)) || !activation || FAILED(activation->get_Kind(&kind)))
    return std::nullopt;
  return kind;
}

}  // namespace quillimar::win::os
