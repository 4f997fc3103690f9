/*
 * Reads the driver's command line into a ScriptedSession and then sets the window on the course it
 * names. The picture modes go to a ScreenshotTour, while the closing mode is built here from a
 * stage observer and timers. In the closing mode nothing is clicked or closed before
 * start_scripted_session returns: the work is queued and needs a running event loop. The session
 * handed over should come from a successful parse, because its fields are not checked again.
 */
#include "scripted_session.hpp"

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "main_window.hpp"
#include "screenshot_tour.hpp"

namespace morwick::gui {
namespace {

const QString kTourOption = QStringLiteral("--screenshot-tour");
const QString kRunPicturesOption = QStringLiteral("--screenshot-run");
const QString kHelpPictureOption = QStringLiteral("--screenshot-help");
const QString kCloseOption = QStringLiteral("--close-during-run");
const QString kTourUsage = QStringLiteral(
    "usage: morwick-window-driver --screenshot-tour|--screenshot-run PICTURES_DIR RESULTS_DIR XML_DIR [EXCEL_FILE]\n"
    "       morwick-window-driver --screenshot-help PICTURES_DIR");
const QString kCloseUsage =
    QStringLiteral("usage: morwick-window-driver --close-during-run RESULTS_DIR XML_DIR [PERCENT]");

// Answers Yes to the question the main window asks on closing during a run.
void answer_yes_when_asked(MainWindow& window) {
  // A modal question holds its caller in a nested event loop where timers still fire, so polling
  // can reach the box. The window owns the timer, which therefore cannot outlive it.
  auto* poll = new QTimer(&window);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Other modal windows, and boxes without a Yes button, are passed over and the next tick looks
    // again.
    if (box == nullptr || box->button(QMessageBox::Yes) == nullptr) return;
    // Stopped before the click, so that no later tick answers a second box.
    poll->stop();
    std::printf("close-during-run: answering yes\n");
    std::fflush(stdout);
    box->button(QMessageBox::Yes)->click();
  });
  poll->start();
}

// Starts a run and closes the main window at the first stage at or above percent, while the
// worker still runs, as a person closing the program mid-run would (after closing the
// progress window, which holds all input while it is open), and answers Yes to stopping it.
void close_during_run(MainWindow& window, const QString& xml_directory, int percent) {
  window.xml_entry().setText(QDir::toNativeSeparators(xml_directory));
  // Shared: the sink calls a copy of the observer at each stage.
  auto closing = std::make_shared<bool>(false);
  // Set before the click on start is queued, so the first stage is observed too. With percent 50,
  // a stage at 10 is let by, the first at 50 or more closes, and later ones find the flag set.
  window.progress_sink().set_stage_observer([&window, percent, closing](ProgressWindow& progress) {
    if (*closing || progress.bar()->value() < percent) return;
    *closing = true;
    std::printf("close-during-run: closing at %d%%\n", progress.bar()->value());
    std::fflush(stdout);
    progress.close();
    answer_yes_when_asked(window);
    // Queued so that the observer returns to the sink before the window starts closing; by then
    // the poll is already running.
    QTimer::singleShot(0, &window, &QWidget::close);
  });
  // QCoreApplication::exit does nothing before the event loop runs, so both the click and the
  // check wait for it.
  QTimer::singleShot(0, &window, [&window] {
    window.start_button().click();
    if (!window.run_in_progress()) {
      std::fprintf(stderr, "close-during-run: the run did not start\n");
      QCoreApplication::exit(1);
    }
  });
}

}  // namespace

std::optional<ScriptedSession> parse_scripted_session(const QStringList& arguments, QString& error) {
  // Both usages are set first, for a missing or unknown mode; a recognised mode narrows this to
  // its own usage or clears it.
  error = kTourUsage + QLatin1Char('\n') + kCloseUsage;
  if (arguments.size() < 2) return std::nullopt;
  ScriptedSession session;
  const QStringList rest = arguments.mid(2);
  if (arguments[1] == kHelpPictureOption) {
    if (rest.size() != 1) {
      error = kTourUsage;
      return std::nullopt;
    }
    session.with_run = false;
    session.pictures_directory = rest[0];
    error.clear();
    return session;
  }
  if (arguments[1] == kTourOption || arguments[1] == kRunPicturesOption) {
    if (rest.size() != 3 && rest.size() != 4) {
      error = kTourUsage;
      return std::nullopt;
    }
    session.kind = ScriptedSession::Kind::screenshot_tour;
    session.with_help = arguments[1] == kTourOption;
    session.pictures_directory = rest[0];
    session.results_directory = rest[1];
    session.xml_directory = rest[2];
    // value(3) gives an empty string when EXCEL_FILE is left out, where rest[3] would be out of
    // range.
    session.excel_file = rest.value(3);
    error.clear();
    return session;
  }
  if (arguments[1] == kCloseOption) {
    // Starts true so that leaving out PERCENT passes and keeps the default of 0, which closes at
    // the first stage. A word such as "abc" turns it false and yields the usage.
    bool percent_ok = true;
    if (rest.size() == 3) session.close_at_percent = rest[2].toInt(&percent_ok);
    if ((rest.size() != 2 && rest.size() != 3) || !percent_ok) {
      error = kCloseUsage;
      return std::nullopt;
    }
    session.kind = ScriptedSession::Kind::close_during_run;
    session.results_directory = rest[0];
    session.xml_directory = rest[1];
    error.clear();
    return session;
  }
  return std::nullopt;
}

void start_scripted_session(const ScriptedSession& session, MainWindow& window) {
  switch (session.kind) {
    case ScriptedSession::Kind::screenshot_tour:
      (new ScreenshotTour(session, window))->begin();
      break;
    case ScriptedSession::Kind::close_during_run:
      close_during_run(window, session.xml_directory, session.close_at_percent);
      break;
  }
}

}  // namespace morwick::gui
