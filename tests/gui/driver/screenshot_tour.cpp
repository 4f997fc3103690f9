#include "screenshot_tour.hpp"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "main_window.hpp"
#include "run/results_message.hpp"
#include "window_capture.hpp"
#include "window_texts.hpp"

namespace morwick::gui {
namespace {

constexpr int kSettleMilliseconds = 400;
constexpr int kGiveUpMilliseconds = 60000;
const QStringList kPictures = {QStringLiteral("main_window.png"), QStringLiteral("help_message.png"),
                               QStringLiteral("progress_window.png"), QStringLiteral("results_message.png")};

}  // namespace

void settle_for(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

ScreenshotTour::ScreenshotTour(const ScriptedSession& session, MainWindow& window)
    : QObject(&window), session_(session), window_(window) {}

void ScreenshotTour::begin() {
  QDir().mkpath(session_.pictures_directory);
  window_.xml_entry().setText(QDir::toNativeSeparators(session_.xml_directory));
  window_.excel_entry().setText(QDir::toNativeSeparators(session_.excel_file));
  QTimer::singleShot(kGiveUpMilliseconds, this, [this] { _fail(QStringLiteral("the tour did not end in time")); });
  QTimer::singleShot(2 * kSettleMilliseconds, this, &ScreenshotTour::_shoot_main_window);
}

void ScreenshotTour::_shoot_main_window() {
  if (!_save({&window_}, kPictures[0])) return;
  _answer_message_with_picture(QString::fromUtf8(kHelpTitle), kPictures[1]);
  window_.help_button().click();  // returns once the help message was dismissed
  QTimer::singleShot(kSettleMilliseconds, this, &ScreenshotTour::_start_run);
}

void ScreenshotTour::_start_run() {
  window_.progress_sink().set_stage_observer([this](ProgressWindow& progress) {
    // Mid-run: the stage that extracts the numbers.
    if (progress_taken_ || progress.bar()->value() < 50) return;
    progress_taken_ = true;
    settle_for(kSettleMilliseconds);
    _save({&window_, &progress}, kPictures[2]);
  });
  _answer_message_with_picture(QString::fromUtf8(kResultsTitle), kPictures[3]);
  connect(&window_, &MainWindow::run_finished, this, &ScreenshotTour::_finish);
  window_.start_button().click();
  if (!window_.run_in_progress()) _fail(QStringLiteral("the run did not start"));
}

void ScreenshotTour::_finish() {
  for (const QString& picture : kPictures) {
    if (!saved_.contains(picture)) return _fail(QStringLiteral("no picture %1").arg(picture));
  }
  std::printf(
      "%s\n",
      qPrintable(QStringLiteral("Saved %1 in %2").arg(saved_.join(QStringLiteral(", ")), session_.pictures_directory)));
  window_.close();
}

void ScreenshotTour::_answer_message_with_picture(const QString& title, const QString& picture_name) {
  auto* poll = new QTimer(this);
  poll->setInterval(100);
  connect(poll, &QTimer::timeout, this, [this, poll, title, picture_name] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    if (box->windowTitle() != title) {
      _fail(QStringLiteral("expected the message \"%1\", got \"%2\": %3").arg(title, box->windowTitle(), box->text()));
      box->accept();
      return;
    }
    settle_for(kSettleMilliseconds);
    _save({&window_, box}, picture_name);
    box->accept();
  });
  poll->start();
}

bool ScreenshotTour::_save(const QList<QWidget*>& windows, const QString& picture_name) {
  const QString path = QDir(session_.pictures_directory).filePath(picture_name);
  if (!capture_windows(windows).save(path, "PNG")) {
    _fail(QStringLiteral("cannot write %1").arg(path));
    return false;
  }
  saved_.append(picture_name);
  return true;
}

void ScreenshotTour::_fail(const QString& reason) {
  std::fprintf(stderr, "screenshot tour: %s\n", qPrintable(reason));
  QCoreApplication::exit(1);
}

}  // namespace morwick::gui
