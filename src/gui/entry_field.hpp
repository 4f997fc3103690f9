// A single-line entry field that asks for a width of a given number of average characters
// of its font, yet shrinks with the window like any other field.
#pragma once

#include <QLineEdit>

namespace morwick::gui {

class EntryField final : public QLineEdit {
  Q_OBJECT

 public:
  EntryField(int width_in_characters, QWidget* parent);

  QSize sizeHint() const override;

 private:
  int width_in_characters_;
};

}  // namespace morwick::gui
