/*
 * Polls every 10 ms for an active modal message box, records it, hands it to the inspector and, if
 * it is still open, presses a button; the timer also fires inside the event loop of a modal box.
 */
#include "message_box_answerer.hpp"

#include <QAbstractButton>
#include <QApplication>

namespace morwick::gui::testing {

MessageBoxAnswerer::MessageBoxAnswerer(Inspector inspector) : inspector_(std::move(inspector)) {
  poll_.setInterval(10);
  connect(&poll_, &QTimer::timeout, this, &MessageBoxAnswerer::_answer_open_box);
  poll_.start();
}

void MessageBoxAnswerer::_answer_open_box() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  // Recorded first, since the inspector or the click may close the box.
  answered_.append({box->icon(), box->windowTitle(), box->text(), box->parentWidget(), box->isModal()});
  if (inspector_) inspector_(*box);
  if (!box->isVisible()) return;  // the inspector answered it
  if (QAbstractButton* answer = box->button(answer_)) {
    answer->click();
  } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->accept();
  }
}

}  // namespace morwick::gui::testing
