#include "window_style.hpp"

#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace morwick::gui {

QFont make_arial_font(int point_size, bool bold) {
  QFont font(QStringLiteral("Arial"), point_size, bold ? QFont::Bold : QFont::Normal);
  // Where no Arial is installed, prefer a plain sans-serif over whatever the system picks.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont form_font() { return make_arial_font(12); }

void paint_background(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

void set_text_colour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  widget.setPalette(palette);
}

void style_button(QPushButton& button, const QColor& colour, int horizontal_padding, int vertical_padding) {
  // A style sheet is the only portable way to give a push button both a solid colour and
  // an exact inner spacing; the font stays with setFont so that it is read back as set.
  const QColor pressed = colour.darker(120);
  const QColor hovered = colour.lighter(110);
  button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 4px; padding: %4px %5px; }"
                                      "QPushButton:hover { background-color: %6; }"
                                      "QPushButton:pressed { background-color: %3; }"
                                      "QPushButton:disabled { background-color: %7; color: %8; }")
                           .arg(colour.name(), QColor(kButtonTextColour).name(), pressed.name())
                           .arg(vertical_padding)
                           .arg(horizontal_padding)
                           .arg(hovered.name(), QColor(0x9a, 0x9a, 0x9a).name(), QColor(0xe8, 0xe8, 0xe8).name()));
}

}  // namespace morwick::gui
