#include "linux/qt/camera_qt.h"

#include <unistd.h>

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#include <mutex>

#include "linux/qt/qt_text.h"

namespace quillimar::linux_qt {

namespace {

namespace camera = desktop::camera;

// The codes the camera loop tells apart; any other failure is camera_failed with its words.
constexpr std::uint32_t access_denied = 0x80070005u;
constexpr std::uint32_t camera_failed = 0xA0000001u;

std::mutex words_lock;
std::string last_words;  // of the last camera_failed

// Runs work on the UI thread and waits for it.
template <class Work>
void on_ui_thread(Work work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (QThread::currentThread() == app->thread()) return work();
  QMetaObject::invokeMethod(app, std::move(work), Qt::BlockingQueuedConnection);
}

scan::Frame frame_of(const QVideoFrame& video) {
  const QImage image = video.toImage().convertToFormat(QImage::Format_ARGB32);
  scan::Frame frame{image.width(), image.height(), {}};
  if (image.isNull()) return {};
  const auto row = static_cast<std::size_t>(image.width()) * 4;
  frame.bgra.resize(row * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(image.constScanLine(y), row, frame.bgra.begin() + static_cast<std::ptrdiff_t>(row) * y);
  return frame;
}

// A device the system does not let this user read is blocked, not broken.
bool device_refused(const QCameraDevice& device) {
  const QByteArray id = device.id();
  return id.startsWith("/dev/") && access(id.constData(), R_OK | W_OK) != 0;
}

class QtCapture final : public camera::CameraCapture {
 public:
  explicit QtCapture(const QCameraDevice& device) : device_(device) {
    on_ui_thread([this] {
      camera_ = new QCamera(device_);
      session_ = new QMediaCaptureSession;
      sink_ = new QVideoSink;
      session_->setCamera(camera_);
      session_->setVideoSink(sink_);
      QObject::connect(sink_, &QVideoSink::videoFrameChanged, sink_, [this](const QVideoFrame& video) {
        scan::Frame frame = frame_of(video);
        std::lock_guard lock(mutex_);
        frame_ = std::move(frame);
      }, Qt::DirectConnection);
      QObject::connect(camera_, &QCamera::errorOccurred, camera_, [this](QCamera::Error, const QString& words) {
        std::lock_guard lock(mutex_);
        error_ = utf8(words);
      });
    });
  }
  ~QtCapture() override { stop(); }

  camera::Result<bool> select_colour_source() override { return camera::Result<bool>::ok(true); }

  std::vector<camera::VideoFormat> supported_formats() override {
    std::vector<camera::VideoFormat> formats;
    for (const QCameraFormat& format : device_.videoFormats())
      formats.push_back({static_cast<std::uint32_t>(format.resolution().width()),
                         static_cast<std::uint32_t>(format.resolution().height())});
    return formats;
  }

  void set_format(std::size_t index) override {
    const QList<QCameraFormat> formats = device_.videoFormats();
    if (index >= static_cast<std::size_t>(formats.size())) return;
    const QCameraFormat format = formats[static_cast<qsizetype>(index)];
    on_ui_thread([this, format] { camera_->setCameraFormat(format); });
  }

  camera::Result<int> start_reader() override {
    on_ui_thread([this] { camera_->start(); });
    if (auto failed = failure()) return camera::Result<int>::failed(*failed);
    return camera::Result<int>::ok(camera::start_status_success);
  }

  camera::Result<std::optional<scan::Frame>> latest_frame() override {
    if (auto failed = failure()) return camera::Result<std::optional<scan::Frame>>::failed(*failed);
    std::lock_guard lock(mutex_);
    auto frame = std::move(frame_);
    frame_.reset();
    return camera::Result<std::optional<scan::Frame>>::ok(std::move(frame));
  }

  void stop() override {
    on_ui_thread([this] {
      if (camera_ == nullptr) return;
      camera_->stop();
      delete session_;
      delete sink_;
      delete camera_;
      camera_ = nullptr;
    });
  }

 private:
  std::optional<std::uint32_t> failure() {
    std::lock_guard lock(mutex_);
    if (error_.empty()) return std::nullopt;
    std::lock_guard words(words_lock);
    last_words = error_;
    return camera_failed;
  }

  QCameraDevice device_;
  QCamera* camera_ = nullptr;
  QMediaCaptureSession* session_ = nullptr;
  QVideoSink* sink_ = nullptr;
  std::mutex mutex_;
  std::optional<scan::Frame> frame_;
  std::string error_;
};

class QtCameras final : public camera::CameraSystem {
 public:
  camera::Result<std::vector<camera::CameraDevice>> find_cameras() override {
    std::vector<camera::CameraDevice> found;
    on_ui_thread([&found, this] {
      devices_ = QMediaDevices::videoInputs();
      for (const QCameraDevice& device : devices_)
        found.push_back({utf8(QString::fromUtf8(device.id())), true, device.position() == QCameraDevice::FrontFace});
    });
    return camera::Result<std::vector<camera::CameraDevice>>::ok(std::move(found));
  }

  camera::Result<std::unique_ptr<camera::CameraCapture>> open(const std::string& device_id,
                                                               camera::SharingMode) override {
    for (const QCameraDevice& device : devices_) {
      if (utf8(QString::fromUtf8(device.id())) != device_id) continue;
      if (device_refused(device)) return camera::Result<std::unique_ptr<camera::CameraCapture>>::failed(access_denied);
      return camera::Result<std::unique_ptr<camera::CameraCapture>>::ok(std::make_unique<QtCapture>(device));
    }
    return camera::Result<std::unique_ptr<camera::CameraCapture>>::failed(camera_failed);
  }

 private:
  QList<QCameraDevice> devices_;
};

}  // namespace

std::unique_ptr<camera::CameraSystem> qt_cameras() { return std::make_unique<QtCameras>(); }

std::string describe_camera_error(std::uint32_t) {
  std::lock_guard lock(words_lock);
  return last_words.empty() ? std::string("the camera didn't start") : last_words;
}

}  // namespace quillimar::linux_qt
