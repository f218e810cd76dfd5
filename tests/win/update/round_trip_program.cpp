// Stands in for the tray program in the update round trip under Wine, with the real WinHTTP,
// file steps and process start. It keeps everything beside its own file:
//   PROGRAM --trust CERT.der   trusts a test certificate in this Wine prefix's root store
//   PROGRAM HOST KEY_HEX       checks HOST, downloads, checks and installs over itself
//   PROGRAM --updated          (started by the install) cleans up after it
// Each step appends one line to report.txt beside the program.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "win/os/own_program.h"
#include "win/os/update_system.h"
#include "win/os/windows.h"
// The certificate store, which the lean Windows header leaves out.
#include <wincrypt.h>
#include "desktop/updates/update_threads.h"

namespace {

using namespace quillimar;
namespace fs = std::filesystem;

fs::path beside(std::string_view name) { return win::os::own_program_path().parent_path() / name; }

void report(const std::string& line) {
  std::ofstream(beside("report.txt"), std::ios::app) << line << "\n";
}

// The news as the UI thread would take it, one item at a time. The workers' threads may still
// hand news over as the program returns: what they hand it to lives as long as they do.
class NewsWaiter {
 public:
  desktop::update::NewsSink sink() {
    return [state = state_](desktop::update::UpdateNews item) {
      std::lock_guard lock(state->mutex);
      state->items.push_back(std::move(item));
      state->ready.notify_one();
    };
  }
  std::optional<desktop::update::UpdateNews> next() {
    std::unique_lock lock(state_->mutex);
    if (!state_->ready.wait_for(lock, std::chrono::seconds(120), [&] { return !state_->items.empty(); }))
      return std::nullopt;
    desktop::update::UpdateNews item = std::move(state_->items.front());
    state_->items.pop_front();
    return item;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<desktop::update::UpdateNews> items;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

std::shared_ptr<desktop::UpdateWorkers> workers(const std::string& host, const std::string& key, NewsWaiter& news) {
  return desktop::make_update_threads({desktop::update::winhttp_get, &desktop::update::windows_update_system(), win::os::own_program_path(),
                                   beside("data") / "update", host, key, news.sink(),
                                   [](std::string_view line) { report(std::string(line)); }});
}

int trust(const fs::path& certificate) {
  std::ifstream file(certificate, std::ios::binary);
  const std::string der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
  const bool added = root != nullptr &&
                     CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                      nullptr);
  if (root != nullptr) CertCloseStore(root, 0);
  return added ? 0 : 1;
}

int update_over_itself(const std::string& host, const std::string& key) {
  NewsWaiter news;
  auto run = workers(host, key, news);
  run->start_check();
  const auto checked = news.next();
  if (!checked) return report("no news"), 1;
  if (const auto* failed = std::get_if<desktop::update::CheckFailed>(&*checked)) return report("Update check failed: " + failed->text), 0;
  const auto& finished = std::get<desktop::update::CheckFinished>(*checked);
  if (!finished.newer) return report("no newer build"), 0;
  report("newer " + std::to_string(finished.newer->build));
  run->start_download(*finished.newer);
  while (const auto item = news.next()) {
    if (const auto* progress = std::get_if<desktop::update::DownloadProgress>(&*item)) {
      report("progress " + std::to_string(progress->percent));
    } else if (const auto* downloaded = std::get_if<desktop::update::Downloaded>(&*item)) {
      if (const auto failure = run->install(downloaded->file)) return report(desktop::update::failure_log_line(*failure)), 0;
      return 0;  // the new copy carries on
    } else if (const auto* failed = std::get_if<desktop::update::InstallFailed>(&*item)) {
      return report(desktop::update::failure_log_line(failed->failure)), 0;
    }
  }
  return report("no news"), 1;
}

int clean_up() {
  report("updated");
  NewsWaiter unused;
  workers("", "", unused)->start_clean_up();
  const fs::path old = desktop::update::previous_program_path(win::os::own_program_path());
  for (int i = 0; i < 400; ++i) {
    if (!fs::exists(old) && !fs::exists(beside("data") / "update")) return report("cleaned"), 0;
    Sleep(100);
  }
  return report("not cleaned"), 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const auto arg = [&](int i) { return std::wstring(argv[i]); };
  const auto narrow = [&](int i) {
    const std::wstring wide = arg(i);
    return std::string(wide.begin(), wide.end());  // ASCII: a host and hex digits
  };
  if (argc == 2 && arg(1) == L"--updated") return clean_up();
  if (argc == 3 && arg(1) == L"--trust") return trust(arg(2));
  if (argc == 3) return update_over_itself(narrow(1), narrow(2));
  return 2;
}
