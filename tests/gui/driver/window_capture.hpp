// Pictures of the program's windows as they stand on the screen, for the README.
#pragma once

#include <QImage>
#include <QList>

class QWidget;

namespace morwick::gui {

// One picture of the given top-level windows as they stand on the screen (later ones over
// earlier ones), cut to the smallest rectangle that holds them all. On a real display it is
// what the display shows, frames included; elsewhere each window is drawn at its place.
QImage capture_windows(const QList<QWidget*>& windows);

}  // namespace morwick::gui
