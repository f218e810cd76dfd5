#pragma once
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/camera/camera.h"

namespace quillimar::desktop::camera::testing {

// What the fake camera does, step by step; each field scripts one call.
struct FakeScript {
  Result<std::vector<CameraDevice>> cameras = Result<std::vector<CameraDevice>>::ok({{"cam-0", false, false}});
  std::map<SharingMode, std::uint32_t> open_errors;  // mode -> HRESULT; missing: opens
  Result<bool> colour_source = Result<bool>::ok(true);
  std::vector<VideoFormat> formats = {{640, 480}};
  Result<int> start_status = Result<int>::ok(start_status_success);
  // Frames handed out in turn; none stands for "no new frame". When they run out the
  // fake sets the stop flag (the window closed), or fails with `error_after_frames`.
  std::deque<std::optional<scan::Frame>> frames;
  std::uint32_t error_after_frames = 0;
};

// Records what the logic did with it.
struct FakeLog {
  std::vector<std::pair<std::string, SharingMode>> opens;
  std::optional<std::size_t> format_set;
  bool stopped = false;
};

class FakeCapture : public CameraCapture {
 public:
  FakeCapture(FakeScript& script, FakeLog& log, std::atomic<bool>& stop) : script_(script), log_(log), stop_(stop) {}
  Result<bool> select_colour_source() override { return script_.colour_source; }
  std::vector<VideoFormat> supported_formats() override { return script_.formats; }
  void set_format(std::size_t index) override { log_.format_set = index; }
  Result<int> start_reader() override { return script_.start_status; }
  Result<std::optional<scan::Frame>> latest_frame() override {
    if (script_.frames.empty()) {
      if (script_.error_after_frames != 0) return Result<std::optional<scan::Frame>>::failed(script_.error_after_frames);
      stop_ = true;
      return Result<std::optional<scan::Frame>>::ok(std::nullopt);
    }
    auto result = Result<std::optional<scan::Frame>>::ok(std::move(script_.frames.front()));
    script_.frames.pop_front();
    return result;
  }
  void stop() override { log_.stopped = true; }

 private:
  FakeScript& script_;
  FakeLog& log_;
  std::atomic<bool>& stop_;
};

class FakeCameraSystem : public CameraSystem {
 public:
  FakeCameraSystem(FakeScript& script, FakeLog& log, std::atomic<bool>& stop)
      : script_(script), log_(log), stop_(stop) {}
  Result<std::vector<CameraDevice>> find_cameras() override { return script_.cameras; }
  Result<std::unique_ptr<CameraCapture>> open(const std::string& id, SharingMode mode) override {
    log_.opens.emplace_back(id, mode);
    if (auto it = script_.open_errors.find(mode); it != script_.open_errors.end())
      return Result<std::unique_ptr<CameraCapture>>::failed(it->second);
    return Result<std::unique_ptr<CameraCapture>>::ok(std::make_unique<FakeCapture>(script_, log_, stop_));
  }

 private:
  FakeScript& script_;
  FakeLog& log_;
  std::atomic<bool>& stop_;
};

}  // namespace quillimar::desktop::camera::testing
