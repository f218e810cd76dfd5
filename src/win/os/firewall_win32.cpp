#include "win/os/firewall_win32.h"

#include <windows.h>
#include <netfw.h>
#include <oleauto.h>
#include <shellapi.h>
#include <wrl/client.h>

#include "core/os/com_apartment.h"
#include "core/text/utf16.h"
#include "desktop/arguments.h"
#include "win/os/own_program.h"
#include "win/os/wifi_bindings.h"
#include "win/os/windows_text.h"
#include "win/wifi/windows_error.h"

namespace quillimar::win::os {

namespace {

using Microsoft::WRL::ComPtr;

// Class ids handed to CoCreateInstance: this one for INetFwPolicy2, the next for a new, blank
// INetFwRule.
constexpr GUID clsid_policy = {0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
constexpr GUID clsid_rule = {0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};

// The length counts UTF-16 units without a terminator. The cast relies on wchar_t being 16 bits
// wide, as it is on Windows.
std::string narrow(const wchar_t* text, std::size_t length) {
  return text::utf8_from_utf16_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Owns one BSTR and frees it on destruction; copying is deleted because two owners would free the
// same string twice.
class Bstr {
 public:
  explicit Bstr(std::string_view text) : value_(SysAllocString(wide(text).c_str())) {}
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(value_); }
  BSTR get() const { return value_; }
  // For a getter's out parameter. The old value is not freed here, so call it on a
  // default-constructed Bstr, as read() does.
  BSTR* put() { return &value_; }
  std::string text() const { return value_ == nullptr ? std::string() : narrow(value_, SysStringLen(value_)); }

 private:
  BSTR value_ = nullptr;
};

// Folds every success code, S_FALSE included, into 0; a failure keeps its HRESULT bits, so
// E_ACCESSDENIED stays 0x80070005.
std::uint32_t code_of(HRESULT hr) { return FAILED(hr) ? static_cast<std::uint32_t>(hr) : 0; }

std::string describe(std::uint32_t hresult) { return wifi::message_and_code(hresult, wifi::os::windows_message); }

// Replaces %NAME% parts with their values, for paths that are written with environment variables.
// A failed call, or a result too long for the buffer, gives the text back unexpanded.
std::string expand_variables(const std::string& text) {
  wchar_t buffer[1024];
  const DWORD needed = ExpandEnvironmentStringsW(wide(text).c_str(), buffer, 1024);
  if (needed == 0 || needed > 1024) return text;
  // The count includes the terminating null: "C:\x" reports 5, and 4 characters are converted.
  return narrow(buffer, needed - 1);
}

class ComFirewall final : public firewall::FirewallSettings {
 public:
  std::uint32_t open() override {
    const HRESULT hr = CoCreateInstance(clsid_policy, nullptr, CLSCTX_INPROC_SERVER,
                                        __uuidof(INetFwPolicy2), reinterpret_cast<void**>(policy_.GetAddressOf()));
    // The result of get_Rules is not part of the return value; if it leaves rules_ empty, rules()
    // reports E_POINTER.
    if (SUCCEEDED(hr)) policy_->get_Rules(rules_.GetAddressOf());
    return code_of(hr);
  }

  // Walks the rule collection through its COM enumerator. Each rule goes to out and its handle to
  // handles_ in the same step, so with an empty out and a first call, position i means the same
  // rule in both.
  std::uint32_t rules(std::vector<firewall::Rule>& out) override {
    if (!rules_) return code_of(E_POINTER);
    ComPtr<IUnknown> unknown;
    ComPtr<IEnumVARIANT> walk;
    HRESULT hr = rules_->get__NewEnum(unknown.GetAddressOf());
    if (SUCCEEDED(hr)) hr = unknown.As(&walk);
    if (FAILED(hr)) return code_of(hr);
    VARIANT item;
    VariantInit(&item);
    while (walk->Next(1, &item, nullptr) == S_OK) {
      ComPtr<INetFwRule> rule;
      if (item.vt == VT_DISPATCH && item.pdispVal != nullptr) item.pdispVal->QueryInterface(IID_PPV_ARGS(&rule));
      // Drops the enumerator's reference before the next round reuses item; rule already holds its
      // own from QueryInterface.
      VariantClear(&item);
      // An item without INetFwRule is left out of both lists, which keeps their positions equal.
      if (!rule) continue;
      out.push_back(read(rule.Get()));
      handles_.push_back(rule);
    }
    return 0;
  }

  // The bit is one NET_FW_PROFILE_TYPE2 value. A property that can't be read leaves the default of
  // its ProfileFacts field in place.
  firewall::ProfileFacts profile(std::int32_t bit) override {
    const auto type = static_cast<NET_FW_PROFILE_TYPE2>(bit);
    firewall::ProfileFacts facts;
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (SUCCEEDED(policy_->get_FirewallEnabled(type, &flag))) facts.firewall_enabled = flag != VARIANT_FALSE;
    if (SUCCEEDED(policy_->get_BlockAllInboundTraffic(type, &flag))) facts.block_all_inbound = flag != VARIANT_FALSE;
    NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
    if (SUCCEEDED(policy_->get_DefaultInboundAction(type, &action)))
      facts.default_inbound_allows = action == NET_FW_ACTION_ALLOW;
    return facts;
  }

  // The index is a position in handles_; at() throws std::out_of_range for one that rules() did
  // not collect.
  std::uint32_t disable_rule(std::size_t index) override {
    return code_of(handles_.at(index)->put_Enabled(VARIANT_FALSE));
  }

  void remove_rule(std::string_view name) override {
    const Bstr bstr(name);
    rules_->Remove(bstr.get());
  }

  // Builds the rule property by property. The first failure skips the remaining steps and is what
  // gets returned.
  std::uint32_t add_rule(const firewall::Rule& rule, std::string_view name, std::string_view description) override {
    ComPtr<INetFwRule> added;
    HRESULT hr = CoCreateInstance(clsid_rule, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwRule),
                                  reinterpret_cast<void**>(added.GetAddressOf()));
    const Bstr name_text(name), description_text(description), application(rule.application_name);
    if (SUCCEEDED(hr)) hr = added->put_Name(name_text.get());
    if (SUCCEEDED(hr)) hr = added->put_Description(description_text.get());
    if (SUCCEEDED(hr)) hr = added->put_ApplicationName(application.get());
    if (SUCCEEDED(hr)) hr = added->put_Protocol(rule.protocol);
    if (SUCCEEDED(hr)) hr = added->put_Direction(static_cast<NET_FW_RULE_DIRECTION>(rule.direction));
    if (SUCCEEDED(hr)) hr = added->put_Action(static_cast<NET_FW_ACTION>(rule.action));
    if (SUCCEEDED(hr)) hr = added->put_Profiles(rule.profiles);
    if (SUCCEEDED(hr)) hr = added->put_Enabled(rule.enabled ? VARIANT_TRUE : VARIANT_FALSE);
    // Comes last, so a rule with a property that failed to set never reaches the firewall.
    if (SUCCEEDED(hr)) hr = rules_->Add(added.Get());
    return code_of(hr);
  }

 private:
  // Copies the properties into a plain Rule. Each is stored only if its getter succeeds, so one
  // unreadable property does not lose the rest.
  static firewall::Rule read(INetFwRule* rule) {
    firewall::Rule out;
    Bstr application;
    if (SUCCEEDED(rule->get_ApplicationName(application.put()))) out.application_name = application.text();
    NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
    if (SUCCEEDED(rule->get_Direction(&direction))) out.direction = direction;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (SUCCEEDED(rule->get_Enabled(&enabled))) out.enabled = enabled != VARIANT_FALSE;
    LONG number = 0;
    if (SUCCEEDED(rule->get_Protocol(&number))) out.protocol = number;
    if (SUCCEEDED(rule->get_Profiles(&number))) out.profiles = number;
    NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
    if (SUCCEEDED(rule->get_Action(&action))) out.action = action;
    return out;
  }

  ComPtr<INetFwPolicy2> policy_;
  ComPtr<INetFwRules> rules_;
  // Keeps the COM rules alive after rules() returns, for disable_rule().
  std::vector<ComPtr<INetFwRule>> handles_;
};

// As the firewall's rules name it.
std::string own_program_text() { return text::path_text(own_program_path()); }

}  // namespace

firewall::FirewallState check_firewall_now() {
  // Declared before settings so that it is destroyed after it: the COM pointers must be released
  // while the apartment still exists.
  quillimar::os::ComApartment apartment;
  ComFirewall settings;
  return firewall::check_firewall(settings, own_program_text(), expand_variables, describe);
}

firewall::ChangeResult allow_through_firewall_now() {
  // Both strings must outlive ShellExecuteExW, because run holds bare pointers into them.
  const std::wstring file = own_program_path().wstring(), parameters = wide(allow_firewall_switch);
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  // The first flag returns a process handle to wait on; the second makes the call finish its work
  // before returning, without needing a message loop on this thread.
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  // Asks Windows to start the program elevated. If the user declines the prompt, the call fails
  // with ERROR_CANCELLED (1223), which becomes 0x800704C7 below.
  run.lpVerb = L"runas";
  run.lpFile = file.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_HIDE;
  firewall::ElevatedRun outcome;
  if (!ShellExecuteExW(&run)) {
    outcome.start_error = static_cast<std::uint32_t>(HRESULT_FROM_WIN32(GetLastError()));
  } else if (run.hProcess == nullptr) {
    outcome.has_process = false;
  } else {
    // On a timeout finished stays false and the exit code is not read, since a running process
    // would report STILL_ACTIVE (259) as its code. Closing the handle does not end the process.
    outcome.finished = WaitForSingleObject(run.hProcess, firewall::change_time_limit_ms) == WAIT_OBJECT_0;
    DWORD code = 0;
    if (outcome.finished && GetExitCodeProcess(run.hProcess, &code)) outcome.exit_code = code;
    CloseHandle(run.hProcess);
  }
  return firewall::change_result(outcome, [](std::uint32_t h) {
    return wifi::describe_windows_error(h, wifi::os::windows_message);
  });
}

// Runs in the elevated process, reached from start-up by the allow_firewall_switch argument.
int change_firewall(const LogSink& log) {
  quillimar::os::ComApartment apartment;
  ComFirewall settings;
  return firewall::run_allow_firewall(settings, own_program_text(), expand_variables, describe, log);
}

}  // namespace quillimar::win::os
