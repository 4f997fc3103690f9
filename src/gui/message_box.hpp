// Modal message boxes owned by the main window, each with a single OK button.
#pragma once

#include <QMessageBox>
#include <QString>

namespace morwick::gui {

// Returns when the person has dismissed the box. owner may be null (then the box has none).
void show_message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text);

}  // namespace morwick::gui
