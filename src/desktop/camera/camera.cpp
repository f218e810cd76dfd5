#include "desktop/camera/camera.h"

#include <algorithm>

#include "core/scan/picture.h"
#include "core/scan/reader.h"

namespace quillimar::desktop::camera {

CameraEnding classify_camera_error(std::uint32_t hresult, const DescribeError& describe) {
  for (const auto& rule : camera_error_rules)
    if (rule.hresult == hresult) return {rule.outcome, {}};
  return {Outcome::failed, describe ? describe(hresult) : std::string()};
}

void PreviewSlot::put(scan::Frame frame) {
  std::lock_guard lock(mutex_);
  frame_ = std::move(frame);
}

std::optional<scan::Frame> PreviewSlot::take() {
  std::lock_guard lock(mutex_);
  auto out = std::move(frame_);
  frame_.reset();
  return out;
}

std::vector<CameraDevice> front_cameras_first(std::vector<CameraDevice> cameras) {
  std::stable_sort(cameras.begin(), cameras.end(), [](const CameraDevice& a, const CameraDevice& b) {
    return (a.has_location && a.front_panel) > (b.has_location && b.front_panel);
  });
  return cameras;
}

std::optional<std::size_t> pick_format(const std::vector<VideoFormat>& formats) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (formats[i].width <= widest_format && (!best || formats[i].width > formats[*best].width)) best = i;
  return best;
}

namespace {

struct Run {
  const CameraStart& start;
  const CameraLoopTools& tools;

  bool stopping() const { return start.stop->load(); }
  void end(CameraEnding ending) const {
    if (!stopping()) start.news->push(CameraNews{NewsKind::camera_ended, std::nullopt, 0, std::move(ending)});
  }
  void end_with_error(std::uint32_t hresult) const { end(classify_camera_error(hresult, tools.describe)); }
};

}  // namespace

void run_camera(CameraSystem& system, const CameraStart& start, const CameraLoopTools& tools) {
  const Run run{start, tools};
  auto found = system.find_cameras();
  if (!found.value) {
    const bool no_classes = std::find(camera_classes_missing.begin(), camera_classes_missing.end(), found.error) !=
                            camera_classes_missing.end();
    return no_classes ? run.end({Outcome::no_camera, {}}) : run.end_with_error(found.error);
  }
  const auto cameras = front_cameras_first(std::move(*found.value));
  if (cameras.empty()) return run.end({Outcome::no_camera, {}});
  start.news->push(CameraNews{NewsKind::camera_count, std::nullopt, static_cast<int>(cameras.size()), {}});
  const auto& chosen = cameras[start.camera_index % cameras.size()];

  // Another app may hold the camera: exclusive first, then shared read-only, unless blocked.
  auto opened = system.open(chosen.id, SharingMode::exclusive_control);
  if (!opened.value) {
    if (classify_camera_error(opened.error, {}).outcome == Outcome::blocked) return run.end_with_error(opened.error);
    opened = system.open(chosen.id, SharingMode::shared_read_only);
    if (!opened.value) return run.end_with_error(opened.error);
  }
  auto& capture = **opened.value;
  struct Release {
    CameraCapture& capture;
    ~Release() { capture.stop(); }
  } release{capture};

  const auto colour = capture.select_colour_source();
  if (!colour.value) return run.end_with_error(colour.error);
  if (!*colour.value) return run.end({Outcome::no_camera, {}});
  if (const auto format = pick_format(capture.supported_formats())) capture.set_format(*format);

  const auto started = capture.start_reader();
  if (!started.value) return run.end_with_error(started.error);
  if (*started.value == start_status_exclusive_control_not_available) return run.end({Outcome::in_use, {}});
  if (*started.value != start_status_success)
    return run.end({Outcome::failed, "the camera didn't start (" + std::to_string(*started.value) + ")"});

  scan::CameraSearch search;
  const std::function<std::optional<std::string>(const scan::Frame&)> read_code =
      tools.read_code ? tools.read_code : [&search](const scan::Frame& f) { return search.next(f); };
  std::uint64_t frame_count = 0;
  std::optional<std::string> last_sent;
  while (!run.stopping()) {
    tools.clock->sleep(frame_interval);
    auto got = capture.latest_frame();
    if (!got.value) return run.end_with_error(got.error);
    if (!*got.value) continue;
    const scan::Frame& frame = **got.value;
    if (!frame.valid()) continue;
    ++frame_count;
    if (frame_count % search_every_nth_frame == 0) {
      auto text = read_code(frame);
      if (text && text != last_sent) {
        last_sent = text;
        start.news->push(CameraNews{NewsKind::code_text, std::move(text), 0, {}});
      }
    }
    start.preview->put(scan::make_preview(frame));
    start.news->push(CameraNews{NewsKind::frame_ready, std::nullopt, 0, {}});
  }
}

void run_picture_reader(const std::filesystem::path& path, NewsQueue& news, const PictureLoader& load) {
  std::optional<std::string> text;
  if (const auto frame = load(path)) text = scan::read_code_from_frame(*frame);
  news.push(CameraNews{NewsKind::picture_read, std::move(text), 0, {}});
}

void run_picture_reader(const std::filesystem::path& path, NewsQueue& news) {
  run_picture_reader(path, news, [](const std::filesystem::path& p) { return scan::load_picture(p); });
}

}  // namespace quillimar::desktop::camera
