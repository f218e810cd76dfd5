#include "linux/qt/picture_widget.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillimar::linux_qt {

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::LeftToRight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::set_image(const scan::Frame& image, bool crisp) {
  if (!image.valid()) return;
  image_ = QImage(image.bgra.data(), image.width, image.height, image.width * 4, QImage::Format_ARGB32).copy();
  crisp_ = crisp;
  update();
}

void PictureWidget::set_text(const QString& text) {
  image_ = QImage();
  text_ = text;
  update();
}

QRectF PictureWidget::image_rect() const {
  if (image_.isNull()) return {};
  const double ratio = devicePixelRatioF();
  const double device_width = width() * ratio, device_height = height() * ratio;
  double scale = std::min(device_width / image_.width(), device_height / image_.height());
  if (crisp_) scale = std::max(1.0, std::floor(scale));
  const double w = std::round(image_.width() * scale), h = std::round(image_.height() * scale);
  const double left = std::floor((device_width - w) / 2), top = std::floor((device_height - h) / 2);
  return {left / ratio, top / ratio, w / ratio, h / ratio};
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!image_.isNull()) {
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !crisp_);
    painter.drawImage(image_rect(), image_);
    return;
  }
  painter.fillRect(rect(), palette().button());
  if (text_.isEmpty()) return;
  painter.setPen(QColor(92, 95, 99));
  const int inset = 16;
  QTextOption option(Qt::AlignCenter);
  option.setWrapMode(QTextOption::WordWrap);
  option.setTextDirection(QGuiApplication::layoutDirection());
  painter.drawText(QRectF(rect().adjusted(inset, 0, -inset, 0)), text_, option);
}

}  // namespace quillimar::linux_qt
