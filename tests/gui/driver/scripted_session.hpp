// The ways the driver drives the program's window, for the README's screenshots and for
// the check that closing the window during a run ends the program:
//   morwick-window-driver --screenshot-tour PICTURES_DIR RESULTS_DIR XML_DIR [EXCEL_FILE]
//   morwick-window-driver --screenshot-run PICTURES_DIR RESULTS_DIR XML_DIR [EXCEL_FILE]
//   morwick-window-driver --screenshot-help PICTURES_DIR
//   morwick-window-driver --close-during-run RESULTS_DIR XML_DIR [PERCENT]
// The tour takes every picture; under Wine a session shows only its first message box, so
// there the run's pictures and the help's are taken in sessions of their own.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace morwick::gui {

class MainWindow;

struct ScriptedSession {
  enum class Kind { screenshot_tour, close_during_run };
  Kind kind = Kind::screenshot_tour;
  bool with_help = true;       // tour only: the help message's picture
  bool with_run = true;        // tour only: the pictures of a run
  QString pictures_directory;  // tour only
  QString results_directory;
  QString xml_directory;
  QString excel_file;        // tour only; may be empty
  int close_at_percent = 0;  // close only: the first stage at or above this closes the window
};

// No value, and error set to the usage, when no mode is named or its arguments are wrong.
std::optional<ScriptedSession> parse_scripted_session(const QStringList& arguments, QString& error);

// Starts driving the window; the session ends the event loop when it is done (exit code 0),
// or with exit code 1 when something it expected did not happen.
void start_scripted_session(const ScriptedSession& session, MainWindow& window);

}  // namespace morwick::gui
