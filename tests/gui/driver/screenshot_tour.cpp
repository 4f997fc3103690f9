/*
 * Drives the window through a scripted session and saves pictures of it. After a short pause the
 * tour shows the help message if asked, then takes the main window and starts a run, taking the
 * progress window midway and the results message at the end. Message boxes block the click that
 * opens them, so a polling timer is armed before each such click to take the picture and dismiss
 * the box. The names of saved pictures are collected, and the tour closes the window only if the
 * expected ones are there. A failure is printed and ends the program with code 1.
 */
#include "screenshot_tour.hpp"

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "main_window.hpp"
#include "run/results_message.hpp"
#include "window_capture.hpp"
#include "window_texts.hpp"

namespace morwick::gui {
namespace {

constexpr int kSettleMilliseconds = 400;
constexpr int kGiveUpMilliseconds = 60000;
const QString kMainPicture = QStringLiteral("main_window.png");
const QString kHelpPicture = QStringLiteral("help_message.png");
const QString kProgressPicture = QStringLiteral("progress_window.png");
const QString kResultsPicture = QStringLiteral("results_message.png");

// Waits by handling events itself, as QTest does, rather than in a nested event loop.
void handle_events_until(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  // The condition is tested before the first wait, so one that already holds costs no time. The
  // limit is tested only between rounds: an event handler that blocks, such as one showing a
  // message box, can hold the loop past it.
  while (!done() && waited.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

}  // namespace

void settle_for(int milliseconds) {
  // The condition is never true, so the whole time passes while the window goes on painting.
  handle_events_until([] { return false; }, milliseconds);
}

// The window is the parent and deletes the tour along with itself, so the tour has to be created
// with new.
ScreenshotTour::ScreenshotTour(const ScriptedSession& session, MainWindow& window)
    : QObject(&window), session_(session), window_(window) {}

void ScreenshotTour::begin() {
  QDir().mkpath(session_.pictures_directory);
  window_.xml_entry().setText(QDir::toNativeSeparators(session_.xml_directory));
  window_.excel_entry().setText(QDir::toNativeSeparators(session_.excel_file));
  // Runs beside the whole tour and also covers a message box that never appears, for which the
  // polling has no limit of its own.
  QTimer::singleShot(kGiveUpMilliseconds, this, [this] { _fail(QStringLiteral("the tour did not end in time")); });
  // The tour goes on from the event queue, not inside the timer's callback: it waits in
  // message boxes and in a run, which is no place to hold a timer's callback open.
  QTimer::singleShot(2 * kSettleMilliseconds, this, [this] {
    QMetaObject::invokeMethod(this, &ScreenshotTour::_shoot_main_window, Qt::QueuedConnection);
  });
}

void ScreenshotTour::_shoot_main_window() {
  if (session_.with_help) {
    // Armed before the click, which does not return while the help message is open; after it there
    // would be nobody to dismiss the box.
    _answer_message_with_picture(QString::fromUtf8(kHelpTitle), kHelpPicture);
    window_.help_button().click();  // returns once the help message was dismissed
    settle_for(kSettleMilliseconds);
  }
  if (session_.with_run) {
    if (!_save({&window_}, kMainPicture) || !_run_with_pictures()) return;
  }
  _finish();
}

bool ScreenshotTour::_run_with_pictures() {
  window_.progress_sink().set_stage_observer([this](ProgressWindow& progress) {
    // Mid-run: the stage that extracts the numbers.
    if (progress_taken_ || progress.bar()->value() < 50) return;
    // Set before the pause, because the pause handles events: a further stage reported meanwhile
    // would enter this observer again and take the picture twice.
    progress_taken_ = true;
    settle_for(kSettleMilliseconds);
    _save({&window_, &progress}, kProgressPicture);
  });
  // Armed before the run starts, since the results message can open while this function is still
  // waiting.
  _answer_message_with_picture(QString::fromUtf8(kResultsTitle), kResultsPicture);
  bool finished = false;
  const QMetaObject::Connection watch =
      connect(&window_, &MainWindow::run_finished, this, [&finished] { finished = true; });
  // The signal is connected before this click, so a run that ends within the click is still seen
  // and the wait below is passed over.
  window_.start_button().click();
  if (window_.run_in_progress()) handle_events_until([&finished] { return finished; }, kGiveUpMilliseconds);
  // The connection refers to a local variable, so it has to go before the function returns.
  disconnect(watch);
  if (!finished) _fail(QStringLiteral("the run did not start or end in time"));
  return finished;
}

void ScreenshotTour::_finish() {
  QStringList pictures;
  if (session_.with_help) pictures << kHelpPicture;
  if (session_.with_run) pictures << kMainPicture << kProgressPicture << kResultsPicture;
  for (const QString& picture : pictures) {
    // A step can be missed without an error of its own, for instance when no stage is reported at
    // 50 or above, and this is where it comes out.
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
    // No box yet, or one not shown so far: the timer keeps asking every 100 ms.
    if (box == nullptr || !box->isVisible()) return;
    poll->stop();
    // Deleted later, because this code runs inside the timer's own signal.
    poll->deleteLater();
    if (box->windowTitle() != title) {
      _fail(QStringLiteral("expected the message \"%1\", got \"%2\": %3").arg(title, box->windowTitle(), box->text()));
      // Even an unexpected box is dismissed, as the click that opened it would otherwise never
      // return.
      box->accept();
      return;
    }
    // Drawn after a pause, from a timer of its own rather than a wait inside this one.
    QTimer::singleShot(kSettleMilliseconds, this, [this, box = QPointer<QMessageBox>(box), picture_name] {
      // The pointer turns null if the box was destroyed during the pause.
      if (box == nullptr) return;
      _save({&window_, box.data()}, picture_name);
      box->accept();
    });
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
  // This asks the event loop to end and then returns, so callers have to stop their own work, as
  // the false results here let them do.
  QCoreApplication::exit(1);
}

}  // namespace morwick::gui
