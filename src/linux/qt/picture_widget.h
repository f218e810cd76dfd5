#pragma once
// The picture control: the QR code or the camera image, or a text in their place. A crisp image
// is scaled by a whole number of device pixels without smoothing, so every module of a code
// stays a sharp square; the picture is never mirrored.
#include <QImage>
#include <QWidget>

#include "core/scan/frame.h"

namespace quillimar::linux_qt {

class PictureWidget final : public QWidget {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent);

  void set_image(const scan::Frame& image, bool crisp);
  void set_text(const QString& text);
  const QString& text() const { return text_; }
  bool has_image() const { return !image_.isNull(); }
  // Where the image goes in the widget, in device-independent pixels.
  QRectF image_rect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  bool crisp_ = false;
  QString text_;
};

}  // namespace quillimar::linux_qt
