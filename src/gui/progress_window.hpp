// The window that shows a run's stage: a label over a 300 px bar and the button «Отмена»,
// application-modal while it exists, placed 50 px right of and below the main window's
// interior corner.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QString;

namespace morwick::gui {

class ProgressWindow final : public QDialog {
  Q_OBJECT

 public:
  // Opens at once; deletes itself when closed, by the run or by the person.
  explicit ProgressWindow(QWidget& main_window);

  QLabel* label() const { return label_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancel_button() const { return cancel_button_; }

  // The text first, then the bar's value.
  void show_stage(const QString& text, int value);

 signals:
  // The person pressed «Отмена»; the button is disabled from then on.
  void cancel_requested();

 private:
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

}  // namespace morwick::gui
