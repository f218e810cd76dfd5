#include "linux/qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quillimar::linux_qt {

QImage drawn_icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 256.0, size / 256.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1F, 0x6F, 0xD1));
  painter.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(52, 82, 116, 28));
  painter.drawPolygon(QPolygonF({QPointF(160, 56), QPointF(214, 96), QPointF(160, 136)}));
  painter.drawRect(QRectF(88, 146, 116, 28));
  painter.drawPolygon(QPolygonF({QPointF(96, 120), QPointF(42, 160), QPointF(96, 200)}));
  return image;
}

QIcon program_icon() {
  // Drawn once: every window and the tray share it.
  static const QIcon icon = [] {
    QIcon drawn;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) drawn.addPixmap(QPixmap::fromImage(drawn_icon(size)));
    return QIcon::fromTheme(QString::fromUtf8(icon_name.data(), static_cast<qsizetype>(icon_name.size())), drawn);
  }();
  return icon;
}

}  // namespace quillimar::linux_qt
