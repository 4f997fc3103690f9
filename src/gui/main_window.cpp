#include "main_window.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include "chooser_start.hpp"
#include "entry_chooser_binding.hpp"
#include "entry_field.hpp"
#include "gui_thread.hpp"
#include "message_box.hpp"
#include "platform/utf8_path.hpp"
#include "text/unicode_text.hpp"
#include "window_style.hpp"
#include "window_texts.hpp"

namespace morwick::gui {
namespace {

constexpr int kEntryWidthInCharacters = 70;

// The remembered paths, per person.
constexpr const char* kXmlDirectoryKey = "paths/xml_directory";
constexpr const char* kExcelFileKey = "paths/excel_file";
constexpr const char* kResultsDirectoryKey = "paths/results_directory";

QString from_path(const std::filesystem::path& path) { return QString::fromStdString(path_to_utf8(path)); }
std::filesystem::path to_path(const QString& text) { return path_from_utf8(text.toStdString()); }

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

MainWindow::MainWindow(MainWindowOptions options)
    : options_(std::move(options)), results_directory_(options_.results_directory) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  paint_background(*this, QColor(kBackgroundColour));
  resize(600, 500);
  _build_widgets();
  // Never below 500 x 250; raised to what the widgets need (the title's width, the height of
  // every row at that width), so that every text stays readable at the smallest size.
  QLayout& interior_layout = *centralWidget()->layout();
  const int minimum_width = std::max(500, interior_layout.totalMinimumSize().width());
  setMinimumSize(minimum_width, std::max(250, interior_layout.totalHeightForWidth(minimum_width)));
  sink_ = std::make_shared<QtProgressSink>(*this, options_.open_folder);
  sink_->set_cancel_action([this] { cancel_run(); });
  _restore_paths();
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
  new EntryChooserBinding(*xml_entry_, ChosenPathKind::directory, [this] {
    if (!options_.chooser) return QString();
    const QString start = chooser_start(xml_entry_->text(), _remembered(kXmlDirectoryKey), ChosenPathKind::directory);
    return options_.chooser->choose_directory(this, start);
  });

  add_label(*main_frame_, *layout, "excel_label", kExcelLabelText, form_font(), kLabelTextColour, Qt::AlignLeft, 5);

  excel_entry_ = new EntryField(kEntryWidthInCharacters, main_frame_);
  excel_entry_->setObjectName(QStringLiteral("excel_entry"));
  excel_entry_->setFont(form_font());
  layout->addWidget(excel_entry_);
  layout->addSpacing(15);
  new EntryChooserBinding(*excel_entry_, ChosenPathKind::file, [this] {
    if (!options_.chooser) return QString();
    const QString start = chooser_start(excel_entry_->text(), _remembered(kExcelFileKey), ChosenPathKind::file);
    return options_.chooser->choose_excel_file(this, start);
  });

  _build_results_row(*layout);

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

// The line that names the results folder, with a small button at its right that changes it.
void MainWindow::_build_results_row(QBoxLayout& layout) {
  QFrame* results_row = make_frame(*main_frame_, "results_row");
  auto* row = new QHBoxLayout(results_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  info_label_ = new QLabel(QString::fromUtf8(kInfoText), results_row);
  info_label_->setObjectName(QStringLiteral("info_label"));
  info_label_->setFont(make_arial_font(10));
  // A long folder path, or a narrow window, wraps the line instead of cutting it off.
  info_label_->setWordWrap(true);
  paint_background(*info_label_, QColor(kBackgroundColour));
  set_text_colour(*info_label_, QColor(kInfoTextColour));
  row->addWidget(info_label_, 1);

  change_results_button_ = new QPushButton(QString::fromUtf8(kChangeResultsButtonText), results_row);
  change_results_button_->setObjectName(QStringLiteral("change_results_button"));
  change_results_button_->setFont(make_arial_font(10));
  style_button(*change_results_button_, QColor(kHelpButtonColour), 8, 1);
  connect(change_results_button_, &QPushButton::clicked, this, &MainWindow::choose_results_directory);
  row->addWidget(change_results_button_, 0, Qt::AlignTop);

  layout.addWidget(results_row);
  layout.addSpacing(20);
}

void MainWindow::choose_results_directory() {
  if (!options_.chooser) return;
  const QString start =
      chooser_start(from_path(results_directory_), _remembered(kResultsDirectoryKey), ChosenPathKind::directory);
  const QString chosen = options_.chooser->choose_directory(this, start);
  if (chosen.isEmpty()) return;
  _set_results_directory(to_path(QDir::cleanPath(chosen)));
  _remember_paths();
}

void MainWindow::_set_results_directory(const std::filesystem::path& directory) {
  results_directory_ = directory;
  const bool is_default = directory == options_.results_directory;
  info_label_->setText(is_default
                           ? QString::fromUtf8(kInfoText)
                           : QString::fromUtf8(kChosenResultsText) + QDir::toNativeSeparators(from_path(directory)));
}

bool MainWindow::_results_directory_ready() {
  // Made here as the run would make it (one level), so that a folder that cannot be made
  // gets the offer of another instead of the run's plain error.
  std::error_code error;
  std::filesystem::create_directory(system_path(results_directory_), error);
  if (!error) return true;
  const QString text = QString::fromUtf8(kResultsFolderFailedText) +
                       QDir::toNativeSeparators(QDir::current().absoluteFilePath(from_path(results_directory_)));
  show_message(this, QMessageBox::Critical, QStringLiteral("Ошибка"), text,
               {{QString::fromUtf8(kChooseOtherFolderText), [this] { choose_results_directory(); }}});
  return false;
}

QString MainWindow::_remembered(const char* key) const {
  return options_.settings ? options_.settings->value(QLatin1String(key)).toString() : QString();
}

// A remembered path that no longer leads anywhere is left out.
void MainWindow::_restore_paths() {
  const QString xml_directory = _remembered(kXmlDirectoryKey);
  if (!xml_directory.isEmpty() && QFileInfo(xml_directory).isDir()) xml_entry_->setText(xml_directory);
  const QString excel_file = _remembered(kExcelFileKey);
  if (!excel_file.isEmpty() && QFileInfo(excel_file).isFile()) excel_entry_->setText(excel_file);
  const QString results_directory = _remembered(kResultsDirectoryKey);
  if (!results_directory.isEmpty() && QFileInfo(results_directory).isDir())
    _set_results_directory(to_path(results_directory));
}

void MainWindow::_remember_paths() const {
  if (!options_.settings) return;
  QSettings& settings = *options_.settings;
  // An emptied field keeps what was remembered: it still serves where its chooser opens.
  if (!xml_entry_->text().trimmed().isEmpty()) settings.setValue(kXmlDirectoryKey, xml_entry_->text().trimmed());
  if (!excel_entry_->text().trimmed().isEmpty()) settings.setValue(kExcelFileKey, excel_entry_->text().trimmed());
  if (results_directory_ == options_.results_directory) {
    settings.remove(kResultsDirectoryKey);
  } else {
    settings.setValue(kResultsDirectoryKey, QDir::toNativeSeparators(from_path(results_directory_)));
  }
  settings.sync();
}

void MainWindow::pars() {
  // The button is disabled during a run; this also covers a call from elsewhere.
  if (run_in_progress_ || !options_.start_run) return;
  _remember_paths();
  const std::string xml_text = xml_entry_->text().toStdString();
  const std::string excel_text = excel_entry_->text().toStdString();
  // Inputs that name nothing are refused by the run, which then makes no folder; only a
  // run that may start makes its results folder here.
  const bool inputs_present = check_run_inputs(std::string(trim_white_space(xml_text)),
                                               std::string(trim_white_space(excel_text))) == RunPreparation::ready;
  if (inputs_present && !_results_directory_ready()) return;
  // Reaches the window only while it exists: the worker may end after the window is gone.
  QPointer<MainWindow> self(this);
  auto on_finished = [self] {
    post_to_gui_thread([self] {
      if (self != nullptr) self->_on_run_finished();
    });
  };

  // A refused start has shown its message through the sink already.
  RunRequest request{xml_text, excel_text, results_directory_};
  request.cancel_flag = std::make_shared<std::atomic<bool>>(false);
  if (options_.start_run(request, sink_, on_finished)) {
    run_in_progress_ = true;
    cancel_flag_ = request.cancel_flag;
    start_button_->setEnabled(false);
    change_results_button_->setEnabled(false);
  }
}

void MainWindow::cancel_run() {
  if (cancel_flag_) cancel_flag_->store(true);
}

void MainWindow::show_help() {
  show_message(this, QMessageBox::Information, QString::fromUtf8(kHelpTitle), QString::fromUtf8(kHelpText));
}

void MainWindow::_on_run_finished() {
  run_in_progress_ = false;
  cancel_flag_.reset();
  start_button_->setEnabled(true);
  change_results_button_->setEnabled(true);
  emit run_finished();
  // The person asked to close while the run went on: the question is answered for them, and
  // the window closes as asked.
  if (stop_question_ != nullptr) {
    stop_question_->done(QMessageBox::Yes);
    return;
  }
  if (close_after_run_) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (run_in_progress_) {
    // Closed at once, the program would leave the run halfway, without its report.
    event->ignore();
    if (close_after_run_) return;  // stopping already; the window closes when the run ends
    if (!ask_question(this, QString::fromUtf8(kWindowTitle), QString::fromUtf8(kStopRunQuestion), &stop_question_)) {
      return;
    }
    // The run may have ended while the question was open: then the window closes now.
    if (run_in_progress_) {
      close_after_run_ = true;
      sink_->set_quiet(true);
      cancel_run();
      return;
    }
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) {
    _remember_paths();
    emit closed();
  }
}

}  // namespace morwick::gui
