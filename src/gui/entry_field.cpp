#include "entry_field.hpp"

#include <QFontMetrics>

namespace morwick::gui {

EntryField::EntryField(int width_in_characters, QWidget* parent)
    : QLineEdit(parent), width_in_characters_(width_in_characters) {}

QSize EntryField::sizeHint() const {
  QSize hint = QLineEdit::sizeHint();
  const QFontMetrics metrics(font());
  // QLineEdit's own hint is 17 "x" wide plus its frame and margins; keep the frame part.
  const int frame = hint.width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
  hint.setWidth(width_in_characters_ * metrics.averageCharWidth() + qMax(frame, 0));
  return hint;
}

}  // namespace morwick::gui
