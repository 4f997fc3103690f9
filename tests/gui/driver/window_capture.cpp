#include "window_capture.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace morwick::gui {
namespace {

constexpr int kShadow = 6;

// What the display shows, window frames and title bars included.
QImage grab_from_screen(const QList<QWidget*>& windows) {
  QRect area;
  for (QWidget* window : windows) area |= window->frameGeometry();
  QScreen* screen = windows.front()->screen();
  const QRect screen_area = screen->geometry();
  area = area.intersected(screen_area).translated(-screen_area.topLeft());
  return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Each window drawn by itself, for platforms without a real screen (offscreen).
QImage compose_from_windows(const QList<QWidget*>& windows) {
  QRect area;
  for (QWidget* window : windows) area |= window->geometry();
  area.adjust(0, 0, kShadow, kShadow);

  const qreal ratio = windows.front()->devicePixelRatioF();
  QImage image((area.size() * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);

  QPainter painter(&image);
  for (QWidget* window : windows) {
    const QRect place = window->geometry().translated(-area.topLeft());
    // A soft edge, so that a dialog stands out from the window below it as on a desktop.
    for (int step = kShadow; step > 0; --step) {
      painter.fillRect(place.translated(step, step), QColor(0, 0, 0, 18));
    }
    painter.drawPixmap(place.topLeft(), window->grab());
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(place.adjusted(0, 0, -1, -1));
  }
  painter.end();
  return image;
}

}  // namespace

QImage capture_windows(const QList<QWidget*>& windows) {
  if (windows.isEmpty()) return {};
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) return grab_from_screen(windows);
  return compose_from_windows(windows);
}

}  // namespace morwick::gui
