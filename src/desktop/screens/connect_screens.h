#pragma once
// The two screens where a person connects: the QR code screen (this PC shows its code) and
// the Scan screen (this PC reads the phone's code from the camera, a picture or the keyboard).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "desktop/camera/camera.h"
#include "desktop/firewall/firewall.h"

namespace quillimar::desktop {

// The threads behind the screens; each reports through the queue it is given.
class ConnectSystem {
 public:
  virtual ~ConnectSystem() = default;
  virtual void start_camera(camera::CameraStart start) = 0;
  virtual void read_picture(std::filesystem::path path, std::shared_ptr<camera::NewsQueue> news) = 0;
  virtual void check_firewall(std::shared_ptr<firewall::NewsQueue> news) = 0;
  virtual void allow_through_firewall(std::shared_ptr<firewall::NewsQueue> news) = 0;
};

enum class ConnectScreen { none, qr_code, scan };

// Control ids of the two screens.
namespace connect_ids {
inline constexpr int enter = 1;
inline constexpr int close = 2;
inline constexpr int body = 101;
inline constexpr int picture = 102;
inline constexpr int label = 103;  // QR: firewall done; Scan: code box label
inline constexpr int code_hint = 104;
inline constexpr int note_qr = 2001;
inline constexpr int note_scan = 2002;
inline constexpr int problem = 3001;
inline constexpr int firewall_line = 3002;
inline constexpr int heading = 4001;
inline constexpr int status = 4002;
inline constexpr int typed_code = 4003;
inline constexpr int try_again = 41;
inline constexpr int allow = 42;
inline constexpr int show_typed_code = 95;
inline constexpr int switch_camera = 50;
inline constexpr int camera_settings = 51;
inline constexpr int open_picture = 52;
inline constexpr int code_box = 54;
inline constexpr int retry_camera = 55;
inline constexpr int type_code = 96;
}  // namespace connect_ids

struct FirewallWatch {
  std::optional<firewall::FirewallState> result;  // none: unknown
  std::string failure_text;
  bool check_running = false;
  bool asking = false;
  bool allowed_just_now = false;
};

struct QrScreenState {
  std::optional<std::string> drawn_link;
  std::optional<std::string> typed_code;
  bool revealed = false;
  std::string status_text;
  std::optional<Instant> tried_again;
  std::optional<std::string> held_problem;  // shown once setting up has been seen
};

struct ScanScreenState {
  std::optional<std::string> last_typed_code;
  std::optional<Instant> not_ours_shown;
  unsigned camera_index = 0;
  std::shared_ptr<std::atomic<bool>> camera_stop;  // set while a camera runs
  std::shared_ptr<camera::PreviewSlot> preview;
  bool joining = false;  // a code went to the engine; no other until a problem
  std::string status_text;
};

struct ConnectScreens {
  std::shared_ptr<ConnectSystem> system;
  std::shared_ptr<camera::NewsQueue> camera_news = std::make_shared<camera::NewsQueue>();
  std::shared_ptr<firewall::NewsQueue> firewall_news = std::make_shared<firewall::NewsQueue>();
  Clock* clock = &system_clock();

  ConnectScreen shown = ConnectScreen::none;
  bool reused = false;  // opened in a main window that already existed
  QrScreenState qr;
  ScanScreenState scan;
  FirewallWatch firewall;
};

inline constexpr std::chrono::seconds not_ours_quiet{5};
// After Try again, "setting up" stays this long even when the attempt fails at once, so that
// the person sees it was tried.
inline constexpr std::chrono::milliseconds setting_up_seen_for{1000};
inline constexpr std::chrono::milliseconds firewall_recheck_after{5000};
inline constexpr const char* camera_privacy_settings = "ms-settings:privacy-webcam";

}  // namespace quillimar::desktop
