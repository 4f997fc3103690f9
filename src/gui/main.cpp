// morwick: the desktop program. One main window; closing it ends the program, also mid-run.
#include <cstdio>

#include <QApplication>

#include "default_window_options.hpp"
#include "main_window.hpp"
#include "program_exit.hpp"
#include "scripted_session.hpp"
#include "utf8_path.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  QString usage_error;
  const std::optional<morwick::gui::ScriptedSession> session =
      morwick::gui::parse_scripted_session(QCoreApplication::arguments(), usage_error);
  if (!usage_error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(usage_error));
    return 2;
  }

  morwick::gui::MainWindowOptions options = morwick::gui::default_window_options();
  if (session) options.results_directory = morwick::path_from_utf8(session->results_directory.toStdString());

  morwick::gui::MainWindow window(std::move(options));
  // The progress window may still be open when the main window closes: end the loop anyway.
  QObject::connect(&window, &morwick::gui::MainWindow::closed, &application, &QCoreApplication::quit);
  window.show();
  if (session) morwick::gui::start_scripted_session(*session, window);

  const int exit_code = QApplication::exec();
  // A worker may still run, or wait for the stopped GUI thread: leave without tearing down
  // what it could touch. Without a run, the usual orderly exit.
  if (window.run_in_progress()) morwick::gui::leave_without_cleanup(exit_code);
  return exit_code;
}
