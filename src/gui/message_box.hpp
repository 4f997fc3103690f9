// Modal message boxes owned by the main window, each with a single OK button.
#pragma once

#include <functional>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QString>

namespace morwick::gui {

// A button of a message box besides OK, and what pressing it does (the box then closes).
struct MessageAction {
  QString text;
  std::function<void()> act;
};

// Returns when the person has dismissed the box, after the action of the button pressed, if
// any. owner may be null (then the box has none).
void show_message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                  const std::vector<MessageAction>& actions = {});

// A question with the buttons Yes and No; returns whether the answer was Yes. While it is
// open, *open_box (when given) points at it, so that the caller can answer it from elsewhere.
bool ask_question(QWidget* owner, const QString& title, const QString& text, QPointer<QMessageBox>* open_box = nullptr);

}  // namespace morwick::gui
