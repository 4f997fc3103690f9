#include "main_window.hpp"

#include <string>

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "entry_chooser_binding.hpp"
#include "entry_field.hpp"
#include "gui_thread.hpp"
#include "message_box.hpp"
#include "window_style.hpp"
#include "window_texts.hpp"

namespace morwick::gui {
namespace {

constexpr int kEntryWidthInCharacters = 70;

void add_label(QFrame& parent, QBoxLayout& layout, const char* name, const char* text, const QFont& font,
               const char* text_colour, Qt::Alignment alignment, int space_below) {
  auto* label = new QLabel(QString::fromUtf8(text), &parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  paint_background(*label, QColor(kBackgroundColour));
  set_text_colour(*label, QColor(text_colour));
  layout.addWidget(label, 0, alignment);
  layout.addSpacing(space_below);
}

QFrame* make_frame(QWidget& parent, const char* name) {
  auto* frame = new QFrame(&parent);
  frame->setObjectName(QString::fromLatin1(name));
  paint_background(*frame, QColor(kBackgroundColour));
  return frame;
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options) : options_(std::move(options)) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  paint_background(*this, QColor(kBackgroundColour));
  resize(600, 500);
  // Set explicitly, so the layout does not raise it to what the widgets would need.
  setMinimumSize(500, 250);
  _build_widgets();
  sink_ = std::make_shared<QtProgressSink>(*this);
}

MainWindow::~MainWindow() = default;

void MainWindow::_build_widgets() {
  auto* interior = new QWidget(this);
  setCentralWidget(interior);
  auto* interior_layout = new QVBoxLayout(interior);
  interior_layout->setContentsMargins(20, 20, 20, 20);

  main_frame_ = make_frame(*interior, "main_frame");
  interior_layout->addWidget(main_frame_);
  auto* layout = new QVBoxLayout(main_frame_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  add_label(*main_frame_, *layout, "title_label", kTitleText, make_arial_font(14, true), kLabelTextColour,
            Qt::AlignHCenter, 20);
  add_label(*main_frame_, *layout, "xml_label", kXmlLabelText, form_font(), kLabelTextColour, Qt::AlignLeft, 5);

  xml_entry_ = new EntryField(kEntryWidthInCharacters, main_frame_);
  xml_entry_->setObjectName(QStringLiteral("xml_entry"));
  xml_entry_->setFont(form_font());
  layout->addWidget(xml_entry_);
  layout->addSpacing(15);
  new EntryChooserBinding(*xml_entry_, ChosenPathKind::directory,
                          [this] { return options_.chooser ? options_.chooser->choose_directory(this) : QString(); });

  add_label(*main_frame_, *layout, "excel_label", kExcelLabelText, form_font(), kLabelTextColour, Qt::AlignLeft, 5);

  excel_entry_ = new EntryField(kEntryWidthInCharacters, main_frame_);
  excel_entry_->setObjectName(QStringLiteral("excel_entry"));
  excel_entry_->setFont(form_font());
  layout->addWidget(excel_entry_);
  layout->addSpacing(15);
  new EntryChooserBinding(*excel_entry_, ChosenPathKind::file,
                          [this] { return options_.chooser ? options_.chooser->choose_excel_file(this) : QString(); });

  add_label(*main_frame_, *layout, "info_label", kInfoText, make_arial_font(10), kInfoTextColour, Qt::AlignLeft, 20);

  QFrame* button_frame = make_frame(*main_frame_, "button_frame");
  layout->addWidget(button_frame);
  // Filled from the right edge: the start button, a gap of 10 px, then the help button.
  auto* button_row = new QBoxLayout(QBoxLayout::RightToLeft, button_frame);
  button_row->setContentsMargins(0, 0, 0, 0);
  button_row->setSpacing(0);

  start_button_ = new QPushButton(QString::fromUtf8(kStartButtonText), button_frame);
  start_button_->setObjectName(QStringLiteral("start_button"));
  start_button_->setFont(make_arial_font(12, true));
  style_button(*start_button_, QColor(kStartButtonColour), 20, 10);
  connect(start_button_, &QPushButton::clicked, this, &MainWindow::pars);
  button_row->addWidget(start_button_);
  button_row->addSpacing(10);

  help_button_ = new QPushButton(QString::fromUtf8(kHelpButtonText), button_frame);
  help_button_->setObjectName(QStringLiteral("help_button"));
  help_button_->setFont(form_font());
  style_button(*help_button_, QColor(kHelpButtonColour), 15, 10);
  connect(help_button_, &QPushButton::clicked, this, &MainWindow::show_help);
  button_row->addWidget(help_button_);
  button_row->addStretch(1);

  // Extra height stays empty below the button row.
  layout->addStretch(1);
}

void MainWindow::pars() {
  // The button is disabled during a run; this also covers a call from elsewhere.
  if (run_in_progress_ || !options_.start_run) return;
  const std::string xml_text = xml_entry_->text().toStdString();
  const std::string excel_text = excel_entry_->text().toStdString();
  // Reaches the window only while it exists: the worker may end after the window is gone.
  QPointer<MainWindow> self(this);
  auto on_finished = [self] {
    post_to_gui_thread([self] {
      if (self != nullptr) self->_on_run_finished();
    });
  };

  // A refused start has shown its message through the sink already.
  const RunRequest request{xml_text, excel_text, options_.results_directory};
  if (options_.start_run(request, sink_, on_finished)) {
    run_in_progress_ = true;
    start_button_->setEnabled(false);
  }
}

void MainWindow::show_help() {
  show_message(this, QMessageBox::Information, QString::fromUtf8(kHelpTitle), QString::fromUtf8(kHelpText));
}

void MainWindow::_on_run_finished() {
  run_in_progress_ = false;
  start_button_->setEnabled(true);
  emit run_finished();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

}  // namespace morwick::gui
