/*
 * Supplies the picture for a message level from one shared mapping: LevelIconName turns the level
 * into a theme name, LevelIcon asks the desktop theme for that name, and DrawnLevelIcon paints a
 * replacement when the theme yields nothing. A null name marks a level without an icon, and both
 * picture functions test for it before they look up or paint. No state is kept between calls.
 */
#include "dialogs/uMsgIcons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

const char* LevelIconName(TMessageLevel Level) {
  switch (Level) {
    case mlConfirmation: return "dialog-question";
    case mlDebug: return "application-x-executable";  // the plain program icon
    case mlInformation: return "dialog-information";
    case mlWarning: return "dialog-warning";
    case mlError: return "dialog-error";
    case mlFatalError: return "start-here";  // the system's own emblem
    default: return nullptr;
  }
}

QImage DrawnLevelIcon(TMessageLevel Level, int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const char* name = LevelIconName(Level);
  // A zero or negative size makes a null image, which no painter can open, so the return has to
  // come before QPainter.
  if (name == nullptr || Size <= 0) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal s = Size;
  QString sign;
  switch (Level) {
    case mlWarning: {
      QPainterPath triangle;
      triangle.moveTo(s / 2, s * 0.04);
      triangle.lineTo(s * 0.98, s * 0.92);
      triangle.lineTo(s * 0.02, s * 0.92);
      triangle.closeSubpath();
      p.setBrush(QColor(0xF5, 0xC2, 0x11));
      p.drawPath(triangle);
      sign = "!";
      break;
    }
    case mlError:
      p.setBrush(QColor(0xD0, 0x21, 0x21));
      p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
      sign = QString(QChar(0x00D7));
      break;
    case mlFatalError: {
      QPolygonF octagon;  // a dark stop sign
      for (int i = 0; i < 8; ++i) {
        // The extra 22.5 degrees put flat edges at the top, bottom and sides. With s = 100 the
        // first corner lies at about (94.3, 68.4).
        const qreal a = (i * 45 + 22.5) * M_PI / 180;
        octagon << QPointF(s / 2 + s * 0.48 * std::cos(a), s / 2 + s * 0.48 * std::sin(a));
      }
      p.setBrush(QColor(0x6E, 0x0E, 0x0E));
      p.drawPolygon(octagon);
      sign = QString(QChar(0x00D7));
      break;
    }
    case mlDebug: {
      // A program window: a frame with a title bar.
      p.setBrush(QColor(0x4A, 0x4A, 0x4A));
      p.drawRoundedRect(QRectF(s * 0.04, s * 0.1, s * 0.92, s * 0.8), s * 0.08, s * 0.08);
      p.setBrush(QColor(0x1F, 0x5F, 0xC8));
      p.drawRect(QRectF(s * 0.1, s * 0.16, s * 0.8, s * 0.16));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(s * 0.1, s * 0.36, s * 0.8, s * 0.48));
      break;
    }
    case mlConfirmation:
      p.setBrush(QColor(0x2A, 0x7A, 0x3A));
      p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
      sign = "?";
      break;
    default:
      p.setBrush(QColor(0x1F, 0x5F, 0xC8));
      p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
      sign = "i";
      break;
  }
  QFont font("DejaVu Sans");
  font.setBold(true);
  const bool cross = Level == mlError || Level == mlFatalError;
  // Qt rejects pixel sizes below 1; at Size 1, int(0.6) is 0 and is raised to 1.
  font.setPixelSize(std::max(1, int(s * (cross ? 0.7 : 0.6))));
  p.setFont(font);
  p.setPen(Qt::white);
  // The warning's box ends at the triangle's base (0.12 + 0.8 = 0.92), which moves the sign into
  // the wider part. For mlDebug the sign is empty, so no text appears.
  QRectF box(0, Level == mlWarning ? s * 0.12 : 0, s, Level == mlWarning ? s * 0.8 : s);
  p.drawText(box, Qt::AlignCenter, sign);
  return image;
}

QPixmap LevelIcon(TMessageLevel Level, int Size, qreal Ratio) {
  const char* name = LevelIconName(Level);
  if (name == nullptr || Size <= 0) return {};
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
  if (!themed.isNull()) {
    QPixmap pixmap = themed.pixmap(QSize(Size, Size), Ratio);
    if (!pixmap.isNull()) return pixmap;
  }
  // The image is made in device pixels: 16 at ratio 1.5 gives 24. Setting the ratio afterwards
  // makes it cover 16 logical pixels again.
  QPixmap drawn = QPixmap::fromImage(DrawnLevelIcon(Level, int(Size * Ratio + 0.5)));
  drawn.setDevicePixelRatio(Ratio);
  return drawn;
}
