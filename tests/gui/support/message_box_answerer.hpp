// Answers the message boxes of a test as they appear: records what each showed and presses
// its OK button (or the answer set), so that no dialog is ever left blocking a test. An
// inspector may press a button of its own instead.
#pragma once

#include <functional>

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace morwick::gui::testing {

struct AnsweredMessage {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QPointer<QWidget> owner;
  bool modal = false;
};

class MessageBoxAnswerer final : public QObject {
  Q_OBJECT

 public:
  // Called with each box while it is still open, just before it is answered.
  using Inspector = std::function<void(QMessageBox& box)>;

  explicit MessageBoxAnswerer(Inspector inspector = {});

  // The button pressed in a box that has it (a question's Yes or No); OK otherwise.
  void set_answer(QMessageBox::StandardButton answer) { answer_ = answer; }

  const QList<AnsweredMessage>& answered() const { return answered_; }

 private:
  void _answer_open_box();

  QTimer poll_;
  Inspector inspector_;
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;
  QList<AnsweredMessage> answered_;
};

}  // namespace morwick::gui::testing
