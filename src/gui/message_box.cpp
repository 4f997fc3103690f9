#include "message_box.hpp"

namespace morwick::gui {

void show_message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
  // Paths and failure texts may hold "<" or "&": never read them as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace morwick::gui
