#include "progress_window.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "window_style.hpp"
#include "window_texts.hpp"

namespace morwick::gui {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 150;
constexpr int kOffsetFromMainWindow = 50;
constexpr int kBarLength = 300;

}  // namespace

ProgressWindow::ProgressWindow(QWidget& main_window) : QDialog(&main_window) {
  setWindowTitle(QString::fromUtf8(kProgressTitle));
  setFixedSize(kWidth, kHeight);
  // Holds all input of the application while it exists; the main window stays visible.
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  // Taken once, now: the main window's interior corner in screen coordinates. Moving it
  // before it is shown also keeps the dialog from centring itself over the main window.
  move(main_window.mapToGlobal(QPoint(0, 0)) + QPoint(kOffsetFromMainWindow, kOffsetFromMainWindow));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  label_ = new QLabel(QString::fromUtf8(kProgressInitialText), this);
  label_->setObjectName(QStringLiteral("progress_label"));
  label_->setFont(form_font());
  layout->addSpacing(20);
  layout->addWidget(label_, 0, Qt::AlignHCenter);
  layout->addSpacing(20);

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("progress_bar"));
  bar_->setOrientation(Qt::Horizontal);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setFixedWidth(kBarLength);
  layout->addSpacing(10);
  layout->addWidget(bar_, 0, Qt::AlignHCenter);
  layout->addSpacing(10);

  cancel_button_ = new QPushButton(QString::fromUtf8(kCancelButtonText), this);
  cancel_button_->setObjectName(QStringLiteral("cancel_button"));
  cancel_button_->setFont(form_font());
  // Not the default button: Enter must not stop a run by accident.
  cancel_button_->setAutoDefault(false);
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    cancel_button_->setEnabled(false);
    emit cancel_requested();
  });
  layout->addWidget(cancel_button_, 0, Qt::AlignHCenter);
  layout->addStretch(1);

  show();
}

void ProgressWindow::show_stage(const QString& text, int value) {
  label_->setText(text);
  bar_->setValue(value);
}

}  // namespace morwick::gui
