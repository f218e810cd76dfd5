#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/scan/frame.h"
#include "desktop/waking_queue.h"

namespace quillimar::desktop::camera {

// How a camera run ended when nobody asked it to stop.
enum class Outcome { no_camera, blocked, in_use, failed };

struct CameraEnding {
  Outcome outcome = Outcome::failed;
  std::string failure_text;  // only for failed
  bool operator==(const CameraEnding&) const = default;
};

struct CameraErrorRule {
  std::uint32_t hresult;
  Outcome outcome;
};

// Errors with an outcome of their own; any other error is a failure described in words.
inline constexpr std::array<CameraErrorRule, 5> camera_error_rules = {{
    {0x80070005u, Outcome::blocked},    // E_ACCESSDENIED
    {0x800700AAu, Outcome::in_use},     // ERROR_BUSY as an HRESULT
    {0xC00D3704u, Outcome::in_use},     // MF_E_HW_MFT_FAILED_START_STREAMING
    {0xC00DABE4u, Outcome::in_use},     // Media Foundation: the device is in use
    {0xC00DABE0u, Outcome::no_camera},  // MF_E_NO_CAPTURE_DEVICES_AVAILABLE
}};

// The user text for a failed Windows call.
using DescribeError = std::function<std::string(std::uint32_t hresult)>;

CameraEnding classify_camera_error(std::uint32_t hresult, const DescribeError& describe);

// Finding cameras fails like this on a system without the camera classes: it has no camera
// this program can use.
inline constexpr std::array<std::uint32_t, 2> camera_classes_missing = {{
    0x80040154u,  // REGDB_E_CLASSNOTREG
    0x80004002u,  // E_NOINTERFACE
}};

// What the camera and picture threads tell the UI, in this numbering.
enum class NewsKind : int { frame_ready = 0, code_text = 1, camera_count = 2, camera_ended = 3, picture_read = 4 };

struct CameraNews {
  NewsKind kind = NewsKind::frame_ready;
  std::optional<std::string> text;  // code_text; picture_read (none: no code)
  int camera_count = 0;             // camera_count
  CameraEnding ending;              // camera_ended
  bool operator==(const CameraNews&) const = default;
};

// Its waker posts WM_APP+3.
using NewsQueue = desktop::WakingQueue<CameraNews>;

// The newest preview image; each one replaces the last.
class PreviewSlot {
 public:
  void put(scan::Frame frame);
  std::optional<scan::Frame> take();

 private:
  std::mutex mutex_;
  std::optional<scan::Frame> frame_;
};

// A call of the camera classes that can fail: a value, or the HRESULT it failed with.
template <class T>
struct Result {
  std::optional<T> value;
  std::uint32_t error = 0;
  static Result ok(T v) { return Result{std::move(v), 0}; }
  static Result failed(std::uint32_t hresult) { return Result{std::nullopt, hresult}; }
};

struct CameraDevice {
  std::string id;
  bool has_location = false;  // the enclosure location exists
  bool front_panel = false;   // ... and names the front panel
};

struct VideoFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class SharingMode { exclusive_control, shared_read_only };

// Frame reader start statuses the logic tells apart.
inline constexpr int start_status_success = 0;
inline constexpr int start_status_exclusive_control_not_available = 4;

// An initialised camera with its frame source and reader.
class CameraCapture {
 public:
  virtual ~CameraCapture() = default;
  // Picks the first colour source; false when there is none.
  virtual Result<bool> select_colour_source() = 0;
  virtual std::vector<VideoFormat> supported_formats() = 0;  // of that source, Windows' order
  virtual void set_format(std::size_t index) = 0;            // a failure is ignored
  // Starts a BGRA reader in real-time mode; its start status.
  virtual Result<int> start_reader() = 0;
  // The latest frame as BGRA, or none when there is no new one or it could not be converted.
  virtual Result<std::optional<scan::Frame>> latest_frame() = 0;
  // Stops the reader and releases the camera.
  virtual void stop() = 0;
};

class CameraSystem {
 public:
  virtual ~CameraSystem() = default;
  virtual Result<std::vector<CameraDevice>> find_cameras() = 0;  // Windows' order
  virtual Result<std::unique_ptr<CameraCapture>> open(const std::string& device_id, SharingMode mode) = 0;
};

// Shared between the scan window and one camera thread.
struct CameraStart {
  unsigned camera_index = 0;  // counts up with "Switch camera"; wraps around
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<NewsQueue> news = std::make_shared<NewsQueue>();
  std::shared_ptr<PreviewSlot> preview = std::make_shared<PreviewSlot>();
};

struct CameraLoopTools {
  Clock* clock = &system_clock();  // paces the frames
  DescribeError describe;
  std::function<std::optional<std::string>(const scan::Frame&)> read_code;  // default: the camera's search, costlier tries spread over frames
};

inline constexpr std::chrono::milliseconds frame_interval{45};
inline constexpr int search_every_nth_frame = 3;
inline constexpr std::uint32_t widest_format = 1280;

// Front-panel cameras first, otherwise Windows' order.
std::vector<CameraDevice> front_cameras_first(std::vector<CameraDevice> cameras);

// The widest format at most 1,280 pixels wide (the first of equal widths), if any.
std::optional<std::size_t> pick_format(const std::vector<VideoFormat>& formats);

// The camera thread's work: runs until the stop flag is seen or the camera fails.
void run_camera(CameraSystem& system, const CameraStart& start, const CameraLoopTools& tools);

using PictureLoader = std::function<std::optional<scan::Frame>(const std::filesystem::path&)>;

// The picture thread's work: one picture_read item, with the code's text or none.
void run_picture_reader(const std::filesystem::path& path, NewsQueue& news, const PictureLoader& load);

// The same with the system's picture decoding.
void run_picture_reader(const std::filesystem::path& path, NewsQueue& news);

}  // namespace quillimar::desktop::camera
