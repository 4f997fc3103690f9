/*
 * Builds modal boxes on the stack and blocks in exec() until the person answers. Texts are shown
 * as plain text in both kinds of box.
 */
#include "message_box.hpp"

#include <QPushButton>

namespace morwick::gui {

void show_message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                  const std::vector<MessageAction>& actions) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
  // Paths and failure texts may hold "<" or "&": never read them as markup.
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (const MessageAction& action : actions) buttons.push_back(box.addButton(action.text, QMessageBox::ActionRole));
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  // buttons[i] belongs to actions[i]. Actions run after exec() has returned, so one may open its
  // own dialog; OK matches none.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i] && actions[i].act) actions[i].act();
  }
}

bool ask_question(QWidget* owner, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
  box.setTextFormat(Qt::PlainText);
  // Enter answers No unless the person moves to Yes.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace morwick::gui
