#include "linux/qt/connect_system_qt.h"

#include <thread>

#include "linux/qt/camera_qt.h"

namespace quillimar::linux_qt {

namespace {

class QtConnectSystem final : public desktop::ConnectSystem {
 public:
  void start_camera(desktop::camera::CameraStart start) override {
    std::thread([start = std::move(start)] {
      const auto cameras = qt_cameras();
      desktop::camera::CameraLoopTools tools;
      tools.describe = describe_camera_error;
      desktop::camera::run_camera(*cameras, start, tools);
    }).detach();
  }

  void read_picture(std::filesystem::path path, std::shared_ptr<desktop::camera::NewsQueue> news) override {
    std::thread([path = std::move(path), news = std::move(news)] {
      desktop::camera::run_picture_reader(path, *news);
    }).detach();
  }

  void check_firewall(std::shared_ptr<desktop::firewall::NewsQueue>) override {}
  void allow_through_firewall(std::shared_ptr<desktop::firewall::NewsQueue>) override {}
};

}  // namespace

std::shared_ptr<desktop::ConnectSystem> qt_connect_system() { return std::make_shared<QtConnectSystem>(); }

}  // namespace quillimar::linux_qt
